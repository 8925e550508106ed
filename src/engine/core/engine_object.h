// The base of everything the engine owns and game code may point at (GameObject, Component).
// It carries the life token behind ObjectRef: the token dies when the object is freed, so a
// weak reference can tell that its target is gone.
#pragma once

#include <cstdint>
#include <memory>

namespace km {

class EngineObject {
public:
    EngineObject();
    virtual ~EngineObject();
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    // Unique for the process, never reused; usable as a map key instead of the address.
    std::uint64_t instanceId() const { return instanceId_; }
    // Expires when this object is freed (at the end of the frame it was destroyed in).
    std::weak_ptr<void> WeakToken() const { return token_; }

private:
    std::shared_ptr<int> token_;
    std::uint64_t instanceId_;
};

} // namespace km
