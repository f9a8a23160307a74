#pragma once

namespace coinrig::runtime {
class ComponentRegistry;
}

namespace coinrig::game {

// Makes every game component known to the screen data by its type name.
void registerComponents(runtime::ComponentRegistry& registry);

}  // namespace coinrig::game
