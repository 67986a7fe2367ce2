#pragma once

#include "VelmorandCore/support/Uuid.hpp"

// The one GATT service between the computer (central) and the phone app (peripheral).
namespace VelmorandCore::VelmorandBLE {

const Uuid& serviceUUID();
// Phone to computer: read once after connecting (the phone's hello), then notified; every
// notified value is one frame.
const Uuid& presenceUUID();
// Computer to phone: every frame is one write with response.
const Uuid& writeUUID();

}  // namespace VelmorandCore::VelmorandBLE
