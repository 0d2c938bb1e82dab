/*
 * Gives PreloadManagerOperation its destructor, defaulted outside the class body.
 */
#include "Runtime/Player/Settings/PreloadOperation.h"

PreloadManagerOperation::~PreloadManagerOperation() = default;
