#pragma once
// The one list of transfer back ends. Every serialized class has one virtual entry per back end, in
// this order (Object's table), and a class's single Transfer template serves them all; append only.
// Expanded as X(argument, BackEnd). Includes nothing, so the object root can name the back ends without
// pulling them in; TransferBackEnds.h brings their definitions.
#define ORVEX_TRANSFER_BACK_ENDS(X, argument) \
  X(argument, StreamedWriter)                 \
  X(argument, StreamedReader)                 \
  X(argument, ReferenceRemapper)              \
  X(argument, TypeTreeGenerator)              \
  X(argument, SwappedStreamedReader)          \
  X(argument, TypeTreeMatchingReader)
