#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "shell/BarScaler.h"
#include "shell/Loading.h"
#include "shell/Mute.h"
#include "shell/ChangeContent.h"
#include "shell/ChangeGPUContent.h"
#include "shell/SlideMenu.h"
#include "shell/Drag.h"
#include "shell/Dialog.h"
#include "shell/Tutorial.h"

namespace coinrig::game {

void registerShell(runtime::ComponentRegistry& registry) {
  registry.add<BarScaler>();
  registry.add<Loading>();
  registry.add<Mute>();
  registry.add<ChangeContent>();
  registry.add<ChangeGPUContent>();
  registry.add<SlideMenu>();
  registry.add<Drag>();
  registry.add<Dialog>();
  registry.add<Tutorial>();
}

}  // namespace coinrig::game
