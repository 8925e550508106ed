/*
 * Supports the singleton template with the parts that do not depend on T: a readable type name,
 * and the removal of a second instance.
 */
#include "engine/core/singleton_component.h"

#include "engine/core/log.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace km::detail {

std::string TypeDisplayName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Strip namespaces (but not those inside template arguments).
    const std::size_t templateStart = name.find('<');
    // Searching backwards from the first '<' turns "km::Pool<km::Maze>" into "Pool<km::Maze>".
    const std::size_t colons = name.rfind("::", templateStart);
    if (colons != std::string::npos) {
        name = name.substr(colons + 2);
    }
    return name;
}

void RejectDuplicateSingleton(Component* duplicate, const std::string& typeName) {
    GameObject* object = duplicate->gameObject();
    TQDebug::LogWarning("SingletonComponent: a second " + typeName + " on \"" + object->name +
                        "\" removes itself");
    // An object that has other components keeps them and loses only the duplicate.
    if (object->componentCount() == 1) {
        GameObject::Destroy(object);
    } else {
        Component::Destroy(duplicate);
    }
}

} // namespace km::detail
