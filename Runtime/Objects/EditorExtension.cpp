/*
 * Defines the destructor, which adds no work to Object's own.
 */
#include "Runtime/Objects/EditorExtension.h"

EditorExtension::~EditorExtension() = default;
