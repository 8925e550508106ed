/*
 * Awake picks the trigger: a button found gets a click listener and turns normalPlaySfx off, which
 * keeps OnEnable quiet.
 */
#include "shell/tq_play_sfx.h"

#include "engine/ui/button.h"
#include "shell/tq_music.h"

namespace km {

void TQPlaySfx::Awake() {
    if (Button* found = GetComponent<Button>()) {
        button = found;
        clickListener = found->onClick.AddListener([this] { PlaySfx(); });
        normalPlaySfx = false;
    }
}

void TQPlaySfx::OnEnable() {
    if (!normalPlaySfx) {
        return;
    }
    if (delay != 0.0f) {
        Invoke("PlaySfx", delay, [this] { PlaySfx(); });
    } else {
        PlaySfx();
    }
}

void TQPlaySfx::OnDestroy() {
    // The button may be gone before this component, and a listener id of 0 means none was added.
    if (Button* live = button.Get(); live && clickListener != 0) {
        live->onClick.RemoveListener(clickListener);
    }
}

void TQPlaySfx::PlaySfx() {
    TQMusic::Instance()->PlaySfx(clip, minimumInterval);
}

} // namespace km
