#include "game/screens/ButtonShopContainer.h"

#include <cstdint>
#include <string>

#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/ui/Label.h"
#include "game/flow/SaveLoad.h"
#include "game/level/Level.h"

namespace firebrigade {

void ButtonShopContainer::Reflect(engine::TypeBuilder& b) {
    b.Field("buttonsToLock", &ButtonShopContainer::buttonsToLock)
        .Field("fireMen", &ButtonShopContainer::fireMen)
        .Field("count", &ButtonShopContainer::count)
        .Field("countText", &ButtonShopContainer::countText)
        .Field("price", &ButtonShopContainer::price)
        .Field("priceText", &ButtonShopContainer::priceText)
        .Field("locked", &ButtonShopContainer::locked)
        .Field("unlocked", &ButtonShopContainer::unlocked);
}

void ButtonShopContainer::OnStart() {
    const GameData stored = SaveLoad::Load();
    count = fireMen ? stored.currentFiremen : stored.fireFightSpeed;
    if (countText) countText->SetText(std::to_string(count));
    price = kPrice;
    // Exactly 500 gold is enough to unlock.
    Lock(SaveLoad::Load().currentGold >= price);
    if (priceText) priceText->SetText(std::to_string(price));
}

void ButtonShopContainer::Lock(bool lock) {
    if (locked) locked->SetActive(!lock);
    if (unlocked) unlocked->SetActive(lock);
}

void ButtonShopContainer::Add() {
    if (SaveLoad::Load().currentGold < price) return;
    // The purchase that follows may be refused for more than money (a full crew): the button shows
    // only what is bought.
    if (fireMen)
        if (const Level* level = scene().FindComponent<Level>(); level && !level->CanBuyFireMan()) return;
    ++count;
    if (countText) countText->SetText(std::to_string(count));
    for (const auto& button : buttonsToLock)
        if (button) {
            // In 64 bits, so that a stored amount near the lower limit cannot wrap round to "enough".
            const std::int64_t left = static_cast<std::int64_t>(SaveLoad::Load().currentGold) - kPrice;
            button->Lock(left >= price);
        }
}

}  // namespace firebrigade
