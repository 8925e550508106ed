// A label that shows the text of one key: put it on an object with a Text (or above one).
// The text is taken when the component starts, so a label shows the language that was loaded
// when its scene or dialog opened. A missing key shows the key marked, so the gap is seen.
#pragma once

#include "engine/core/component.h"

#include <string>
#include <vector>

namespace km {

class Text;

class TQLocalizedText : public Component {
public:
    std::string key;
    // Replace "%1", "%2"... in the text, in order.
    std::vector<std::string> arguments;

    // Adds the component with `key` to the label's object.
    static TQLocalizedText* Attach(Text* label, std::string key);
    // Puts the text into the label now.
    void Apply();

protected:
    void Start() override;
};

} // namespace km
