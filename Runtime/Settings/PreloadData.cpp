/*
 * Builds both lists with the object's memory label and defines its virtual transfers.
 */
#include "Runtime/Settings/PreloadData.h"

PreloadData::PreloadData(MemLabel label, CreationMode mode)
    : NamedObject(label, mode), m_Assets(label), m_Dependencies(label) {}

PreloadData::~PreloadData() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(PreloadData)
