#pragma once
// The display side of one shop button: the upgrade's level and price, and whether the stored money
// covers the price ("unlocked") or not ("locked"). The purchase itself is the screen controller's
// (BuyFireMan, BuyFireFightSpeed); a control runs Add first and the purchase after it, since Add
// judges what is left as the stored money minus the price.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine::ui {
class Label;
}

namespace firebrigade {

class ButtonShopContainer : public engine::Component {
  public:
    static constexpr int kPrice = 500;

    std::vector<engine::Ref<ButtonShopContainer>> buttonsToLock;
    bool fireMen = false;  // true: one more fireman; false: faster fire fighting
    int count = 0;
    engine::Ref<engine::ui::Label> countText;
    int price = 0;
    engine::Ref<engine::ui::Label> priceText;
    engine::Ref<engine::SceneObject> locked;
    engine::Ref<engine::SceneObject> unlocked;

    static void Reflect(engine::TypeBuilder& b);

    void OnStart();
    // True means available: the unlocked look shows and the locked one hides; false the other way.
    void Lock(bool lock);
    // One more level shown, and every button of `buttonsToLock` judged against the stored money less
    // one price; nothing when the stored money does not cover the price, nor, on the fireman button,
    // when the scene's level would refuse the fireman (Level::CanBuyFireMan).
    void Add();
};

}  // namespace firebrigade
