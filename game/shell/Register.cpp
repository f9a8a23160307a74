/*
 * Adds the shell's components to the registry it is handed, one `add` per type. Each type is
 * passed only as a template argument, so its header has to be included above. The score and shop
 * headers are there for the wiring check alone and nothing from them is added here.
 */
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
#include "shell/Looks.h"
#include "shell/Statistics.h"
#include "shell/Settings.h"
#include "shell/PurchaseFeedback.h"
#include "shell/SaveTransfer.h"
// Components that the statistics refer to, complete so that their wiring is checked.
#include "economy/Score.h"
#include "economy/ScoreFormat.h"
#include "shops/CPUShop.h"
#include "shops/CoolingShop.h"
#include "shops/GPUShop.h"
#include "shops/PSUShop.h"
#include "shops/RAMShopFour.h"
#include "shops/RAMShopOne.h"
#include "shops/RAMShopThree.h"
#include "shops/RAMShopTwo.h"

namespace coinrig::game {

// A new shell component needs its include above and its own line here.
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
  registry.add<Statistics>();
  registry.add<Settings>();
  registry.add<PurchaseFeedback>();
  registry.add<SaveTransfer>();
  // These last four types are all declared in Looks.h.
  registry.add<TutorialOverlay>();
  registry.add<TabSelect>();
  registry.add<ShowWith>();
  registry.add<KeepOnScreen>();
}

}  // namespace coinrig::game
