#pragma once

namespace coinrig::runtime {
class ComponentRegistry;
}

namespace coinrig::game {

// Makes every game component known to the screen data by its type name.
void registerComponents(runtime::ComponentRegistry& registry);

// One registration per subsystem folder (its Register.cpp), so each folder lists only its own.
void registerEconomy(runtime::ComponentRegistry& registry);
void registerShops(runtime::ComponentRegistry& registry);
void registerThermal(runtime::ComponentRegistry& registry);
void registerRig(runtime::ComponentRegistry& registry);
void registerShell(runtime::ComponentRegistry& registry);
void registerBoosts(runtime::ComponentRegistry& registry);
void registerOnline(runtime::ComponentRegistry& registry);

}  // namespace coinrig::game
