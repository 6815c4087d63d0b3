// What the program itself holds of an input's metadata: the opaque holder, which frees the
// Exiv2 containers through the deleter of the code that made them.
#include "engine/carried_metadata.h"

CarriedMetadata::CarriedMetadata()
    : m_data(nullptr, nullptr)
{ }

CarriedMetadata::~CarriedMetadata() = default;
CarriedMetadata::CarriedMetadata(CarriedMetadata&&) noexcept = default;
CarriedMetadata& CarriedMetadata::operator=(CarriedMetadata&&) noexcept = default;
