/*
 * Gives the abstract operation class its one out-of-line member, the destructor.
 */
#include "Runtime/Settings/PreloadOperation.h"

PreloadManagerOperation::~PreloadManagerOperation() = default;
