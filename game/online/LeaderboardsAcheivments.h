#pragma once

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// The games service from the game's side: the app-services check and the automatic sign-in
// when the screen is created, the sign-in/sign-out control and the leaderboard control. The
// high score itself is reported by `Score`.
class LeaderboardsAcheivments : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "LeaderboardsAcheivments";
  template <class V>
  static void describe(V& v) {
    v.op("SignIn", &LeaderboardsAcheivments::SignIn);
    v.op("ShowLeaderboards", &LeaderboardsAcheivments::ShowLeaderboards);
  }

  void created() override;
  // Signs out when signed in, otherwise signs in, letting the service show its sign-in screen.
  void SignIn();
  void SignInCallback(bool success);
  void ShowLeaderboards();
};

}  // namespace coinrig::game
