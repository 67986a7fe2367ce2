#include "VelmorandCore/link/VelmorandBLE.hpp"

namespace VelmorandCore::VelmorandBLE {
namespace {

// The texts are fixed and well formed; a static is built once, even under concurrent first use.
Uuid fixed(std::string_view text) { return Uuid::fromText(text).value(); }

}  // namespace

const Uuid& serviceUUID() {
    static const Uuid uuid = fixed("C3D8F1D2-77F8-43E7-9C4A-9404555F672C");
    return uuid;
}

const Uuid& presenceUUID() {
    static const Uuid uuid = fixed("13A32093-612C-40C8-BFEA-90C8A164DEBE");
    return uuid;
}

const Uuid& writeUUID() {
    static const Uuid uuid = fixed("26E70CBF-2CFE-4FE7-A9CE-50240165EA63");
    return uuid;
}

}  // namespace VelmorandCore::VelmorandBLE
