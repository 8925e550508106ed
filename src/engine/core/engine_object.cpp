/*
 * Gives each object its own life token, whose release expires outstanding weak references.
 */
#include "engine/core/engine_object.h"

namespace km {

namespace {

thread_local std::uint64_t nextInstanceId = 1;

} // namespace

EngineObject::EngineObject() : token_(std::make_shared<int>(0)), instanceId_(nextInstanceId++) {}

EngineObject::~EngineObject() = default;

} // namespace km
