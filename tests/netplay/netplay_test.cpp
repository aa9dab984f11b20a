#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>

#include "app/record_out.h"
#include "element/UI/dialogue.h"
#include "engine/core/files.h"
#include "element/UI/hud.h"
#include "element/boss.h"
#include "element/guard.h"
#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "element/prop.h"
#include "element/throwable_pivot.h"
#include "engine/text/label.h"
#include "engine/ui/base_button.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "global/global_archive.h"
#include "scene/level1_1.h"
#include "scene/story_director.h"
#include "tests/netplay/netplay_fixture.h"

namespace zk::test {
namespace {

using Records = std::map<std::string, std::tuple<int, int, int, int64_t>>;

Records recordsOf(NetplayGame::Device& d) {
  Records r;
  for (const auto& [id, info] : d.wf().player_info_map)
    r[id] = {info.lives, info.balloons, info.throwables, info.score};
  return r;
}

// The end as a device shows it: the completions of a story level, or the endless game's end.
std::string outcomeOf(NetplayGame::Device& d) {
  BaseLevel* lv = d.level();
  if (!lv) return "no level";
  std::string s;
  for (bool win : lv->completions()) s += win ? "won " : "lost ";
  if (lv->hud()->completeDialog()->visible()) s += "dialog";
  return s;
}

bool allEnded(NetplayGame& g) {
  for (auto& d : g.devices)
    if (!d->level() || !d->level()->hud()->completeDialog()->visible()) return false;
  return true;
}

Vec2 monsterAt(NetplayGame::Device& d, const std::string& id) {
  MonsterPivot* m = d.level()->monster_node_map.get(id);
  Monster* body = m ? m->getMonster() : nullptr;
  return body ? body->levelPosition() : Vec2{-1e9, -1e9};
}

// Wrap-around: two places one view width apart are the same place.
double wrappedDistance(Vec2 a, Vec2 b) {
  double dx = std::fabs(a.x - b.x);
  dx = std::min(dx, std::fabs(dx - kViewSize.x));
  return std::hypot(dx, a.y - b.y);
}

// Counts the notifications of one method on a device.
struct Tally {
  int n = 0;
  void on(Signal<const NetMessage&>& s, Node* owner) {
    s.connect(owner, [this](const NetMessage&) { ++n; });
  }
};

struct Play {
  std::string scene;
  size_t devices;
};

class NetplayLevels : public ::testing::TestWithParam<Play> {};

// Bots on every seat play the level to its end: every device ends the same way with the same
// records for every player.
TEST_P(NetplayLevels, EveryDeviceEndsAlikeWithTheSameRecords) {
  NetplayGame g(GetParam().scene, GetParam().devices);
  std::vector<RecordOut*> files;
  for (auto& d : g.devices)
    files.push_back(d->game->tree.add_persistent_node<RecordOut>(d->game->data_dir + "/record.json"));
  ASSERT_TRUE(g.startAll());
  ASSERT_TRUE(g.stepUntil([&] { return allEnded(g); }, 60 * 900)) << outcomeOf(g.host());
  g.seconds(1.0);  // the last events of the end reach everybody
  // The record files of --record-out say the same on every device.
  auto fileOf = [&](size_t i) {
    auto text = files::read_file(g.at(i).game->data_dir + "/record.json");
    return text ? nlohmann::ordered_json::parse(*text, nullptr, false) : nlohmann::ordered_json();
  };
  const auto host_file = fileOf(0);
  ASSERT_TRUE(host_file.is_object());
  EXPECT_EQ(files[0]->writes(), 1);
  for (size_t i = 1; i < g.devices.size(); ++i) {
    const auto file = fileOf(i);
    ASSERT_TRUE(file.is_object()) << i;
    EXPECT_EQ(file["outcome"], host_file["outcome"]) << i;
    EXPECT_EQ(file["players"], host_file["players"]) << i;
  }
  const std::string outcome = outcomeOf(g.host());
  const Records records = recordsOf(g.host());
  EXPECT_EQ(records.size(), GetParam().devices);
  for (size_t i = 1; i < g.devices.size(); ++i) {
    EXPECT_EQ(outcomeOf(g.at(i)), outcome) << "device " << i;
    EXPECT_EQ(recordsOf(g.at(i)), records) << "device " << i;
  }
  // The game is saved on the host only.
  EXPECT_TRUE(std::filesystem::exists(g.host().game->context.get<GlobalArchive>().filePath()));
  for (size_t i = 1; i < g.devices.size(); ++i)
    EXPECT_FALSE(std::filesystem::exists(g.at(i).game->context.get<GlobalArchive>().filePath())) << i;
  // Every text between the room and the devices was read.
  EXPECT_EQ(g.unread, 0);
  // Every device sent its share each frame of play and applied the merged state.
  for (auto& d : g.devices) {
    EXPECT_GT(d->sync()->counters().shares_sent, 600);
    EXPECT_GT(d->sync()->counters().states_applied, 600);
    EXPECT_EQ(d->sync()->counters().events_refused, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, NetplayLevels,
                         ::testing::Values(Play{"level1_1", 2}, Play{"level1_2", 2},
                                           Play{"level2_3", 2}, Play{"level3_1", 4},
                                           Play{"level_endless", 4}),
                         [](const auto& info) {
                           return info.param.scene + "_" + std::to_string(info.param.devices);
                         });

// Monsters, props and the guard exist on every device, where the host has them (within a few
// frames of their motion).
TEST(Netplay, ActorsStandOnEveryDeviceWhereTheHostHasThem) {
  NetplayGame g("level2_1", 4);
  ASSERT_TRUE(g.startAll());
  for (int check = 0; check < 4; ++check) {
    g.seconds(7.0);
    BaseLevel* host = g.host().level();
    ASSERT_FALSE(host->monster_node_map.empty());
    for (size_t i = 1; i < g.devices.size(); ++i) {
      BaseLevel* guest = g.at(i).level();
      EXPECT_EQ(guest->monster_node_map.size(), host->monster_node_map.size());
      // A guest only mirrors the host's monsters, the pre-placed ones too.
      for (const auto& [id, ref] : guest->monster_node_map) {
        Monster* body = ref.get() ? ref.get()->getMonster() : nullptr;
        if (body) {
          EXPECT_EQ(body->actorControlMode(), ControlMode::REMOTE) << id;
        }
      }
      for (const auto& [id, ref] : host->monster_node_map)
        EXPECT_LT(wrappedDistance(monsterAt(g.host(), id), monsterAt(g.at(i), id)), 40.0) << id;
      EXPECT_EQ(guest->prop_node_map.size(), host->prop_node_map.size());
      for (const auto& [id, ref] : host->prop_node_map) {
        Prop* theirs = guest->prop_node_map.get(id);
        ASSERT_TRUE(theirs) << id;
        EXPECT_LT(wrappedDistance(ref.get()->position(), theirs->position()), 40.0) << id;
      }
      auto* hg = dynamic_cast<Guard*>(host->guard_node.get());
      auto* gg = dynamic_cast<Guard*>(guest->guard_node.get());
      ASSERT_TRUE(hg && gg);
      EXPECT_LT(wrappedDistance(hg->position(), gg->position()), 40.0);
      // Every player shows near where its own device has it.
      for (size_t j = 0; j < g.devices.size(); ++j) {
        const std::string id = NetplayGame::idOf(j);
        PlayerPivot* own = g.at(j).level()->player_node_map.get(id);
        PlayerPivot* copy = guest->player_node_map.get(id);
        if (!own || !copy || !own->getPlayer() || !copy->getPlayer()) continue;
        EXPECT_LT(wrappedDistance(own->getPlayer()->levelPosition(), copy->getPlayer()->levelPosition()), 60.0);
      }
    }
  }
}

// A merged snapshot never moves this device's own player or throwables; the host never takes
// monster, guard or prop state from it.
TEST(Netplay, MergedStateLeavesWhatADeviceOwns) {
  NetplayGame g("level1_2", 2);
  ASSERT_TRUE(g.startAll());
  g.seconds(3.0);
  const std::string host_id = NetplayGame::idOf(0);
  const std::string guest_id = NetplayGame::idOf(1);
  Player* host_self = g.host().level()->player_node_map.get(host_id)->getPlayer();
  Player* guest_self = g.at(1).level()->player_node_map.get(guest_id)->getPlayer();
  ASSERT_TRUE(host_self && guest_self);
  const std::string monster = g.host().level()->monster_node_map.begin()->first;

  LevelStateData forged;
  PlayerStateData far;
  far.location = {100.0, 100.0};
  for (const std::string& id : {host_id, guest_id}) {
    far.client_id = id;
    forged.players[id] = far;
  }
  MonsterStateData m;
  m.location = {77.0, 77.0};
  forged.monsters[monster] = m;
  NetMessage msg(API_SYNC_LEVEL_STATE, forged);

  Vec2 host_before = host_self->levelPosition();
  Vec2 guest_before = guest_self->levelPosition();
  Vec2 monster_before = monsterAt(g.host(), monster);
  g.host().sync()->onNotifyClientSyncLevelState(msg);
  g.at(1).sync()->onNotifyClientSyncLevelState(msg);
  EXPECT_EQ(host_self->levelPosition(), host_before);
  EXPECT_EQ(guest_self->levelPosition(), guest_before);
  EXPECT_EQ(monsterAt(g.host(), monster), monster_before);
  // What the other device owns does follow it.
  EXPECT_EQ(g.host().level()->player_node_map.get(guest_id)->getPlayer()->levelPosition(), (Vec2{100.0, 100.0}));
  EXPECT_EQ(g.at(1).level()->player_node_map.get(host_id)->getPlayer()->levelPosition(), (Vec2{100.0, 100.0}));
  EXPECT_EQ(monsterAt(g.at(1), monster), (Vec2{77.0, 77.0}));
}

// One event, sent by one device, is applied once on every device.
TEST(Netplay, EventsReachEveryDeviceOnce) {
  NetplayGame g("level1_1", 4);
  ASSERT_TRUE(g.startAll());
  g.seconds(2.0);
  std::vector<Tally> throws(4), pauses(4), continues(4), attacks(4), kills(4);
  for (size_t i = 0; i < 4; ++i) {
    GameWorkflow& wf = g.at(i).wf();
    Node* owner = g.at(i).level();
    throws[i].on(wf.hub().onNotifyClientPlayerThrow, owner);
    pauses[i].on(wf.hub().onNotifyClientPause, owner);
    continues[i].on(wf.hub().onNotifyClientPauseContinue, owner);
    attacks[i].on(wf.hub().onNotifyClientGuardAttack, owner);
    kills[i].on(wf.hub().onNotifyClientMonsterKilled, owner);
  }

  // A guest's throw: a throwable of that id flies on every device.
  const std::string thrower = NetplayGame::idOf(2);
  Player* body = g.at(2).level()->player_node_map.get(thrower)->getPlayer();
  // It holds one throwable on every device, as a prop it took would have given it.
  for (auto& d : g.devices) {
    d->wf().player_info_map.at(thrower).throwables = 1;
    PlayerPivot* copy = d->level()->player_node_map.get(thrower);
    copy->body()->throwables = copy->ghost()->throwables = 1;
  }
  body->throwAttempt();
  g.step(2);
  const std::string throwable = thrower + "-" + std::string(ThrowableIdPrefix) + std::to_string(body->throwable_index);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(throws[i].n, 1) << i;
    EXPECT_TRUE(g.at(i).level()->throwable_node_map.contains(throwable)) << i;
    EXPECT_EQ(g.at(i).wf().player_info_map.at(thrower).throwables, 0) << i;
  }

  // The host's monster kill: gone everywhere.
  const std::string monster = g.host().level()->monster_node_map.begin()->first;
  g.host().level()->monsterKilled(monster);
  g.step(2);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(kills[i].n, 1) << i;
    EXPECT_FALSE(g.at(i).level()->monster_node_map.contains(monster)) << i;
  }

  // A guest killed by the guard: the host's guard attacks, the guest's own player dies.
  const std::string victim = NetplayGame::idOf(1);
  auto* guard = dynamic_cast<Guard*>(g.host().level()->guard_node.get());
  ASSERT_TRUE(guard);
  Player* own = g.at(1).level()->player_node_map.get(victim)->getPlayer();
  // The guest flies its own player into the guard; the host's guard catches its copy there.
  ASSERT_TRUE(g.stepUntil([&] {
    if (attacks[0].n > 0) return true;
    own->setLevelPosition(guard->position());
    return false;
  }, 240));
  g.step(2);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(attacks[i].n, 1) << i;
  EXPECT_EQ(g.at(1).level()->player_node_map.get(victim)->getPlayer()->action, PlayerAction::DIE);
  const int lives_before = g.at(1).wf().player_info_map.at(victim).lives;
  g.seconds(6.0);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(g.at(i).wf().player_info_map.at(victim).lives, lives_before - 1) << i;

  // A pause from a guest, a continue from another.
  g.at(3).level()->on_pause_button_pressed();
  g.step(2);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pauses[i].n, 1) << i;
    EXPECT_TRUE(g.at(i).level()->isPaused()) << i;
  }
  g.at(1).level()->on_pause_continue_button_pressed();
  g.seconds(0.5);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(continues[i].n, 1) << i;
    EXPECT_FALSE(g.at(i).level()->isPaused()) << i;
  }
}

// The clue, the end and the way on are the host's; a replay from the pause dialog comes from any
// device. Every device follows each of them once.
TEST(Netplay, EveryDeviceFollowsTheClueTheEndAndTheWayOn) {
  NetplayGame g("level1_3", 3);
  ASSERT_TRUE(g.startAll());
  g.seconds(1.0);
  g.host().level()->sendClientShowClue();
  g.step(2);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(g.at(i).level()->is_clue_showed) << i;
    EXPECT_TRUE(g.at(i).level()->monster_node_map.empty()) << i;
  }
  EXPECT_EQ(g.relayedCount(API_SHOW_CLUE), 1);

  g.host().sync()->send(API_COMPLETE, GameCompleteData{true});
  g.step(2);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g.at(i).level()->completions(), std::vector<bool>{true}) << i;
    EXPECT_FALSE(g.at(i).wf().game_playing) << i;
  }
  // Only the host's buttons lead on; every device goes to the next level.
  EXPECT_TRUE(g.at(1).level()->hud()->nextButton()->disabled());
  g.seconds(1.0);
  g.host().level()->on_complete_next_button_pressed();
  g.step(2);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(g.at(i).level()->isLeaving()) << i;
  ASSERT_TRUE(g.startAllAgain());
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(g.at(i).level()->scene(), GameScene::LEVEL2_1) << i;

  // A guest pauses and replays: every device starts the level again.
  g.seconds(1.0);
  g.at(2).level()->on_pause_button_pressed();
  g.step(2);
  g.at(2).level()->on_pause_replay_button_pressed();
  g.step(2);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(g.at(i).level()->isLeaving()) << i;
  ASSERT_TRUE(g.startAllAgain());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g.at(i).level()->scene(), GameScene::LEVEL2_1) << i;
    EXPECT_FALSE(g.at(i).level()->isPaused()) << i;
  }
  EXPECT_EQ(g.relayedCount(API_PAUSE_REPLAY), 1);
}

// The room server's rules hold in play: what a guest may not send is relayed to nobody and
// changes nothing on any device, and its share speaks only for its own player.
TEST(Netplay, WhatAGuestMayNotSendReachesNoDevice) {
  NetplayGame g("level1_2", 3);
  ASSERT_TRUE(g.startAll());
  g.seconds(2.0);
  const std::string host_id = NetplayGame::idOf(0);
  const std::string forger = NetplayGame::idOf(1);
  const std::string monster = g.host().level()->monster_node_map.begin()->first;
  const int host_lives = g.host().wf().player_info_map.at(host_id).lives;
  PlayerThrowData others_throw;
  others_throw.client_id = forger;
  others_throw.throwable_id = host_id + "-" + std::string(ThrowableIdPrefix) + "90";
  PlayerThrowData unseated_throw;
  unseated_throw.client_id = host_id;
  unseated_throw.throwable_id = host_id + "-" + std::string(ThrowableIdPrefix) + "91";
  struct Forged {
    const char* what;
    NetMessage msg;
  };
  const Forged cases[] = {
      {"the host's clue", NetMessage(API_SHOW_CLUE)},
      {"the host's end", NetMessage(API_COMPLETE, GameCompleteData{true})},
      {"the host's monster kill", NetMessage(API_MONSTER_KILLED, MonsterKilledData{monster})},
      {"another player's lost life", NetMessage(API_PLAYER_LOST_LIFE, PlayerLostLifeData{host_id})},
      {"a throwable of another player's", NetMessage(API_PLAYER_THROW, others_throw)},
      {"another player's throw", NetMessage(API_PLAYER_THROW, unseated_throw)},
  };
  for (const Forged& c : cases) {
    g.at(1).relay.sendMessage(c.msg);
    g.step(3);
    for (const NetMessage& m : g.relayed)
      EXPECT_FALSE(m.method == c.msg.method && m.data == c.msg.data) << c.what << " was relayed";
  }
  for (size_t i = 0; i < 3; ++i) {
    BaseLevel* lv = g.at(i).level();
    EXPECT_FALSE(lv->is_clue_showed) << i;
    EXPECT_TRUE(lv->completions().empty()) << i;
    EXPECT_TRUE(lv->monster_node_map.contains(monster)) << i;
    EXPECT_EQ(g.at(i).wf().player_info_map.at(host_id).lives, host_lives) << i;
    EXPECT_FALSE(lv->throwable_node_map.contains(others_throw.throwable_id)) << i;
    EXPECT_FALSE(lv->throwable_node_map.contains(unseated_throw.throwable_id)) << i;
  }

  // A share that speaks for the host's player and a monster: the merge keeps only its own player.
  LevelStateData share;
  PlayerStateData far;
  far.location = {100.0, 100.0};
  for (const std::string& id : {host_id, forger}) {
    far.client_id = id;
    share.players[id] = far;
  }
  MonsterStateData m;
  m.location = {77.0, 77.0};
  share.monsters[monster] = m;
  g.at(1).relay.sendMessage(NetMessage(API_SYNC_LEVEL_STATE, share));
  g.deliver();
  const LevelStateData& merged = g.room().level_state;
  EXPECT_EQ(merged.players.at(forger).location, (Vec2{100.0, 100.0}));
  EXPECT_NE(merged.players.at(host_id).location, (Vec2{100.0, 100.0}));
  ASSERT_TRUE(merged.monsters.contains(monster));
  EXPECT_NE(merged.monsters.at(monster).location, (Vec2{77.0, 77.0}));
  EXPECT_EQ(g.unread, 0);
}

// Events about a player who cannot take them change nothing on the receiving devices.
TEST(Netplay, PlayerEventsThatDoNotFitChangeNothing) {
  NetplayGame g("level1_2", 2);
  ASSERT_TRUE(g.startAll());
  g.seconds(1.0);
  const std::string guest = NetplayGame::idOf(1);
  LevelSync* host = g.host().sync();
  auto& rec = g.host().wf().player_info_map.at(guest);
  PlayerPivot* before = g.host().level()->player_node_map.get(guest);
  const int lives = rec.lives;
  rec.throwables = 0;

  host->onNotifyClientPlayerBorrowLife(NetMessage(API_PLAYER_BORROW_LIFE, PlayerBorrowLifeData{guest}));
  host->onNotifyClientPlayerReborn(NetMessage(API_PLAYER_REBORN, PlayerRebornData{guest}));
  PlayerThrowData t;
  t.client_id = guest;
  t.throwable_id = guest + "-throwable_99";
  host->onNotifyClientPlayerThrow(NetMessage(API_PLAYER_THROW, t));
  g.step(2);
  EXPECT_EQ(g.host().level()->player_node_map.get(guest), before);
  EXPECT_EQ(rec.lives, lives);
  EXPECT_FALSE(g.host().level()->throwable_node_map.contains(t.throwable_id));

  // An event about this device's own player, coming back from the room, changes nothing either.
  LevelSync* guest_sync = g.at(1).sync();
  auto& own = g.at(1).wf().player_info_map.at(guest);
  const int own_lives = own.lives;
  guest_sync->onNotifyClientPlayerLostLife(NetMessage(API_PLAYER_LOST_LIFE, PlayerLostLifeData{guest}));
  EXPECT_EQ(own.lives, own_lives);
  // A payload that does not fit its record is refused and counted.
  NetMessage bad(API_PLAYER_GAIN_SCORE);
  bad.data = {{"client_id", 7}};
  guest_sync->onNotifyClientPlayerGainScore(bad);
  EXPECT_EQ(guest_sync->counters().events_refused, 1);
}

// A dialogue page turned on a guest turns on every device, once; the introduction ends in play
// on every device.
TEST(Netplay, DialoguePagesTurnTogetherAndTheIntroductionEndsInPlayEverywhere) {
  NetplayGame g("level1_1", 2, /*cutscene=*/true);
  auto dialogueOf = [&](size_t i) -> Dialogue* {
    auto* lv = dynamic_cast<Level1_1*>(g.at(i).level());
    return lv && lv->director() ? lv->director()->dialogue() : nullptr;
  };
  ASSERT_TRUE(g.stepUntil([&] {
    for (size_t i = 0; i < 2; ++i)
      if (!dialogueOf(i) || !dialogueOf(i)->visible() || dialogueOf(i)->isBusy()) return false;
    return true;
  }, 60 * 60));
  const int line = dialogueOf(0)->contentIndex();
  EXPECT_EQ(dialogueOf(1)->contentIndex(), line);
  dialogueOf(1)->sendNext(DialogueNextData{});
  g.step(2);
  EXPECT_EQ(dialogueOf(0)->contentIndex(), line + 1);
  EXPECT_EQ(dialogueOf(1)->contentIndex(), line + 1);
  // The host turns the rest; both reach play.
  ASSERT_TRUE(g.stepUntil([&] {
    if (g.host().level()->level_ready && g.at(1).level()->level_ready) return true;
    Dialogue* d = dialogueOf(0);
    if (d && d->visible() && !d->isBusy() && d->nextIndicator()->visible()) d->on_next_pressed();
    return false;
  }, 60 * 240));
  g.seconds(1.0);
  EXPECT_TRUE(g.host().wf().game_playing);
  EXPECT_TRUE(g.at(1).wf().game_playing);
  // A guest makes no props of the tutorial: every prop is the host's.
  g.seconds(30.0);
  EXPECT_EQ(g.at(1).level()->prop_node_map.size(), g.host().level()->prop_node_map.size());
}

// A host whose own seat the bot rule plays has nobody to press for the next line: its pages turn
// by themselves, and every device's introduction ends in play.
TEST(Netplay, ABotPlayedHostTurnsTheDialoguePagesItself) {
  NetplayGame g("level1_1", 2, /*cutscene=*/true);
  auto dialogueOf = [&](size_t i) -> Dialogue* {
    auto* lv = dynamic_cast<Level1_1*>(g.at(i).level());
    return lv && lv->director() ? lv->director()->dialogue() : nullptr;
  };
  ASSERT_TRUE(g.stepUntil([&] { return dialogueOf(0) && dialogueOf(0)->visible(); }, 60 * 60));
  EXPECT_TRUE(dialogueOf(0)->turnsItself());
  EXPECT_FALSE(dialogueOf(1)->turnsItself());
  ASSERT_TRUE(g.stepUntil([&] { return g.host().level()->level_ready && g.at(1).level()->level_ready; }, 60 * 240));
  EXPECT_EQ(dialogueOf(1)->contentIndex(), dialogueOf(0)->contentIndex());
  EXPECT_GT(g.relayedCount(API_DIALOGUE_NEXT), 0);
}

// The boss's phases reach every device once.
TEST(Netplay, BossPhasesReachEveryDevice) {
  NetplayGame g("level_boss", 2);
  ASSERT_TRUE(g.startAll());
  g.seconds(2.0);
  std::vector<Tally> phases(2);
  for (size_t i = 0; i < 2; ++i) phases[i].on(g.at(i).wf().hub().onNotifyClientBossChangePhase, g.at(i).level());
  auto bossOf = [&](size_t i) { return dynamic_cast<Boss*>(g.at(i).level()->boss_node.get()); };
  ASSERT_TRUE(bossOf(0) && bossOf(1));
  EXPECT_EQ(bossOf(1)->phase, bossOf(0)->phase);
  bossOf(0)->changePhase(2);
  g.step(2);
  EXPECT_EQ(bossOf(1)->phase, 2);
  EXPECT_EQ(phases[0].n, 1);
  EXPECT_EQ(phases[1].n, 1);
}

// A guest whose room server goes away plays on and says so; the room holds its seat and the
// others see its player away. Back on a new connection it takes the seat again with its token, the
// room brings its player back and the merged state leads again.
TEST(Netplay, AGuestPlaysOnWhileItsConnectionIsAway) {
  NetplayGame g("level1_2", 2);
  ASSERT_TRUE(g.startAll());
  g.seconds(2.0);
  NetplayGame::Device& guest = g.at(1);
  const std::string guest_id = NetplayGame::idOf(1);
  g.cut(1);
  auto* notice = guest.level()->hud()->find_as<Label>("ConnectionNotice");
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->visible());
  EXPECT_EQ(notice->key(), LevelSync::kConnectionLostKey);
  EXPECT_TRUE(guest.sync()->connectionLost());
  const int64_t applied = guest.sync()->counters().states_applied;
  g.seconds(3.0);
  EXPECT_TRUE(guest.wf().game_playing);
  EXPECT_EQ(guest.sync()->counters().states_applied, applied);
  // Silent this long, the host is waited for under a dialog, which takes the notice's place.
  ASSERT_TRUE(guest.sync()->hostLostDialog());
  EXPECT_FALSE(notice->visible());
  EXPECT_TRUE(g.room().heldSeats().contains(guest_id));
  EXPECT_TRUE(g.host().level()->isPlayerAway(guest_id));

  const size_t before = g.sent.size();
  g.reconnect(1);
  // The dialog stays until the room has brought this player back.
  EXPECT_TRUE(guest.sync()->hostLostDialog());
  // Back, it asks for its seat again under its own id.
  ASSERT_EQ(g.sent.size(), before + 2);
  EXPECT_EQ(g.sent[before].method, API_HANDSHAKE);
  EXPECT_EQ(g.sent[before + 1].method, API_JOIN_ROOM);
  EXPECT_EQ(g.sent[before + 1].payload<JoinRoomData>()->client_id, guest_id);
  g.seconds(1.0);
  EXPECT_FALSE(notice->visible());
  EXPECT_FALSE(guest.sync()->hostLostDialog());
  EXPECT_FALSE(guest.sync()->connectionLost());
  EXPECT_FALSE(g.room().heldSeats().contains(guest_id));
  EXPECT_FALSE(g.host().level()->isPlayerAway(guest_id));
  EXPECT_GT(guest.sync()->counters().states_applied, applied + 30);
  const std::string monster = g.host().level()->monster_node_map.begin()->first;
  EXPECT_LT(wrappedDistance(monsterAt(g.host(), monster), monsterAt(guest, monster)), 40.0);
}

}  // namespace
}  // namespace zk::test
