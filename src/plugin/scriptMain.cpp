// The script loop: the only caller of the per-frame steps, and the place that fixes their order.
#include "plugin/scriptMain.h"

#include "combat/bulletAbsorption.h"
#include "combat/bulletCounter.h"
#include "combat/bulletSpitting.h"
#include "combat/fireAmmo.h"
#include "host/scriptHost.h"
#include "input/keyStateTable.h"
#include "input/settings.h"
#include "state/scriptState.h"
#include "transform/transformation.h"
#include "transform/upkeep.h"

namespace {

// Holding the hold key while the press key's release is fresh runs the whole sequence, waits and
// all, inside this iteration. The press key is read only while the hold key is held.
void testToggle() {
    const std::uint32_t holdKey = readSetting(Setting::holdKey);
    if (!usableKeyCode(holdKey) || !isKeyHeld(holdKey)) {
        return;
    }
    const std::uint32_t pressKey = readSetting(Setting::pressKey);
    if (usableKeyCode(pressKey) && wasKeyJustReleased(pressKey)) {
        toggleTransformation();
    }
}

}  // namespace

void runFrame() {
    testToggle();
    // Tested afresh: the frame in which a sequence ends already does the work of the new state.
    if (scriptState.transformed) {
        transformedUpkeep();
        applyFireAmmo();
        absorbBullets();
        handleSpitKey();
        drawBulletCounter();
    } else {
        untransformedCleanup();
    }
}

void scriptMain() {
    if (!ensureSettingsFile()) {
        // The start-up error ends the script quietly; it must never reach the host as an exception.
        return;
    }
    for (;;) {
        runFrame();
        scriptWait(0);
    }
}
