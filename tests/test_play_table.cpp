// The rules of play at a table, with an engine of the test's own: what is
// refused and why, what the engine is asked to search and what its answers
// do, take-backs, the clocks on a clock of the test's own, resignation, draw
// offers, hints, analysis, a loaded game held and merged back.
#include <gtest/gtest.h>

#include <string>

#include "host/play_table.h"
#include "host_test_support.h"

namespace tavrin::host {
namespace {

// Only the form of the text is checked here, not whether the move is legal: "c3-c5" passes and is
// left for play to refuse.
MoveEntry entry_of(const std::string& text) {
    MoveEntry entry{};
    std::string error;
    EXPECT_TRUE(parse_move_entry(text, entry, error)) << text << ": " << error;
    return entry;
}

// The engine's answer: `text` played, with a closing line of `eval` points.
SearchOutcome answered(const Position& position, const std::string& text, int eval = 10) {
    SearchOutcome outcome;
    outcome.ok = true;
    // The text is resolved against the position searched, so callers pass the position of the
    // order they are answering.
    outcome.answer.move = entered(position, text);
    outcome.answer.result_code = 3;
    // The evaluation reaches the table only inside this bracketed line. It gives a move's report
    // its figures, and it is what the draw offer test varies.
    outcome.answer.status = "[done] [depth 5] [move " + text + "] [time 0.10] [eval " + std::to_string(eval) +
                            "] [nodes 1000] [PV " + text + "]";
    return outcome;
}

SearchOutcome failed(const std::string& error) {
    SearchOutcome outcome;
    // The flag ok is left at its default, and the error text ends up in the reason the game gives
    // for its end.
    outcome.error = error;
    return outcome;
}

Players both_people() {
    Players players;
    // The pair is White first, then Black. Levels and seconds keep their defaults.
    players.engine = {false, false};
    return players;
}

// A table where White is a person and Black the engine, from `fen`.
PlayTable table_from(const char* fen, const TimeControl& control = {}, double now = 0) {
    // The players are left at the table's defaults, which is why tests with two people or two
    // engines call set_players afterwards. With no control given, the game is played without a
    // clock.
    PlayTable table;
    EXPECT_TRUE(table.start_from(position_of(fen), control, now).done());
    return table;
}

TEST(PlayTable, TheEngineIsAskedForItsMoveAndItsAnswerIsPlayed) {
    PlayTable table = table_from(START_FEN);
    EXPECT_FALSE(table.next_search(0)) << "White, a person, is to move";
    ASSERT_TRUE(table.play(entry_of("c3-d4"), 0).done());
    // The calls for one search run in this order: next_search hands out the order, search_started
    // and search_line report progress, and search_done delivers the answer, which is played if it
    // was a move that was wanted.
    const std::optional<SearchOrder> order = table.next_search(0);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->kind, SearchKind::move);
    EXPECT_EQ(order->position.side, BLACK);
    EXPECT_EQ(order->level, FULL_LEVEL);
    EXPECT_DOUBLE_EQ(order->seconds, 1.0);
    EXPECT_FALSE(table.next_search(0)) << "one order a search";
    EXPECT_FALSE(table.person_may_move());

    const TableAnswer early = table.play(entry_of("d4-e5"), 0);
    // The engine counts as thinking from the moment its order is handed out: search_started has
    // not been called yet, and the person's move is already refused.
    EXPECT_EQ(early.refusal, Refusal::engine_thinking);

    table.search_started();
    table.search_line("[thinking] [depth 3] [move 11-15] [time 0.01] [eval 5] [nodes 100]");
    table.search_done(answered(order->position, "f6-g5"), 0.5);
    ASSERT_EQ(table.game().moves.size(), 2u);
    // The position shown moves on with the game, so after the reply it is ply 2, the end.
    EXPECT_EQ(table.shown(), 2);
    // Reports run parallel to the moves: index 0 is White's c3-d4 and index 1 the engine's reply.
    ASSERT_TRUE(table.reports()[1]);
    EXPECT_TRUE(table.reports()[1]->figures);
    EXPECT_FALSE(table.reports()[0]) << "a person's move has no report";
    EXPECT_EQ(table.search()->state, SearchState::done);
    EXPECT_TRUE(table.person_may_move());
}

TEST(PlayTable, RefusesWithTypedReasons) {
    // All the cases below act on this one table. An initialiser list is evaluated from first to
    // last, so each refusal has to leave the table fit for the next case.
    PlayTable table = table_from(START_FEN);
    struct Case {
        const char* what;
        TableAnswer answer;
        Refusal refusal;
    } cases[] = {
        {"an illegal move", table.play(entry_of("c3-c5"), 0), Refusal::illegal_move},
        {"undo at the start", table.undo(0), Refusal::no_move_to_undo},
        {"redo with nothing undone", table.redo(0), Refusal::no_move_to_redo},
        {"a ply past the end", table.show(3), Refusal::ply_outside_game},
        {"stop with no search",
         [&] {
             bool tell = false;
             return table.stop_search(tell);
         }(),
         Refusal::not_searching},
        {"resume with nothing held", table.resume(), Refusal::no_engine_move_due},
        {"a clock of no minutes and an increment", table.start_from(position_of(START_FEN), {-1, 0}, 0),
         Refusal::bad_time_control},
    };
    // The calls were already made while the array was being built. This loop only looks at the
    // stored answers, each of which must carry a kind and a text beside its refusal.
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer.refusal, c.refusal) << c.what;
        EXPECT_FALSE(c.answer.reason.text.empty()) << c.what;
        EXPECT_FALSE(c.answer.reason.kind.empty()) << c.what;
    }
    Players slow;
    slow.seconds = -1;
    EXPECT_EQ(table.set_players(slow).refusal, Refusal::bad_move_time);
    Players weak;
    // Level 0 and, below, FULL_LEVEL + 1 are tried because a level can be out of range at either
    // end.
    weak.level[BLACK] = 0;
    EXPECT_EQ(table.set_players(weak).refusal, Refusal::bad_level);
    weak.level[BLACK] = FULL_LEVEL + 1;
    EXPECT_EQ(table.set_players(weak).refusal, Refusal::bad_level);
    EXPECT_EQ(table.game().moves.size(), 0u) << "a refusal changes nothing";

    ASSERT_TRUE(table.set_players(both_people()).done());
    Players engine_white;
    engine_white.engine = {true, false};
    ASSERT_TRUE(table.set_players(engine_white).done());
    // With the search dropped, the engine still owes the move but is not thinking, so the refusal
    // below is engine_to_move and not engine_thinking.
    table.drop_search();
    EXPECT_EQ(table.play(entry_of("c3-d4"), 0).refusal, Refusal::engine_to_move);
}

TEST(PlayTable, AMoveLevelIsTheSideOfTheEnginesOwnAndAHintIsAtFullStrength) {
    PlayTable table = table_from(START_FEN);
    Players players;
    // White comes first in the pair, so level 3 belongs to Black's engine. The hint is asked for
    // on White's turn, and the two orders below must carry different levels.
    players.level = {FULL_LEVEL, 3};
    ASSERT_TRUE(table.set_players(players).done());
    ASSERT_TRUE(table.ask_hint(0).done());
    const auto hint = table.next_search(0);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->kind, SearchKind::hint);
    EXPECT_EQ(hint->level, FULL_LEVEL);
    // What an answer does depends on the kind of search it closes: the same call that plays an
    // engine's move only stores the move here.
    table.search_done(answered(hint->position, "c3-d4"), 0);
    ASSERT_TRUE(table.hint());
    EXPECT_TRUE(same_move(*table.hint(), entered(table.shown_position(), "c3-d4")));
    EXPECT_EQ(table.game().moves.size(), 0u) << "a hint plays nothing";

    // A move other than the hinted c3-d4 is played, so the hint has to go because the position
    // changed, not because it was followed.
    ASSERT_TRUE(table.play(entry_of("a3-b4"), 0).done());
    EXPECT_FALSE(table.hint()) << "the hint was for the position left";
    const auto move = table.next_search(0);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->level, 3);
}

TEST(PlayTable, UndoTakesBackToThePersonsMoveAndRedoReplaysWithTheReports) {
    PlayTable table = table_from(START_FEN);
    ASSERT_TRUE(table.play(entry_of("c3-d4"), 0).done());
    auto order = table.next_search(0);
    table.search_done(answered(order->position, "f6-g5"), 0);
    // Taking back only Black's reply would leave the engine to move again at once, so undo goes
    // back two plies, from 2 to 0, to the person's turn.
    ASSERT_TRUE(table.undo(0).done());
    EXPECT_EQ(table.game().moves.size(), 0u) << "the engine's reply and the person's move";
    // The reports leave with their moves, one entry for each, so that redo can put both back
    // together.
    EXPECT_EQ(table.redo_reports().size(), 2u);
    EXPECT_FALSE(table.next_search(0)) << "the person is to move again";
    ASSERT_TRUE(table.redo(0).done());
    ASSERT_EQ(table.game().moves.size(), 2u);
    EXPECT_TRUE(table.reports()[1] && table.reports()[1]->figures) << "the engine's report came back with its move";

    // Both sides people: one move at a time.
    ASSERT_TRUE(table.set_players(both_people()).done());
    ASSERT_TRUE(table.undo(0).done());
    // Redo had brought the game to two moves. With no engine to answer, one undo goes back a
    // single ply and leaves one.
    EXPECT_EQ(table.game().moves.size(), 1u);
}

TEST(PlayTable, AMovePlayedFromAnEarlierPositionForgetsTheRest) {
    PlayTable table = table_from(START_FEN);
    ASSERT_TRUE(table.set_players(both_people()).done());
    for (const char* move : {"c3-d4", "f6-g5", "b2-c3"}) ASSERT_TRUE(table.play(entry_of(move), 0).done()) << move;
    // Ply 1 is the position after c3-d4, with Black to move. Playing f6-e5 from it keeps that one
    // move and replaces the two after it, so the game has 2 moves and not 4.
    ASSERT_TRUE(table.show(1).done());
    EXPECT_EQ(table.shown_position().side, BLACK);
    ASSERT_TRUE(table.play(entry_of("f6-e5"), 0).done());
    EXPECT_EQ(table.game().moves.size(), 2u);
    EXPECT_EQ(table.shown(), 2);
    // The replaced moves are not kept for redo, since they belong to a line the game has left.
    EXPECT_TRUE(table.game().undone.empty());
}

TEST(PlayTable, StopMakesTheEngineMoveNowOrDropsAHintNotYetStarted) {
    PlayTable table = table_from(START_FEN);
    ASSERT_TRUE(table.ask_hint(0).done());
    ASSERT_TRUE(table.next_search(0));
    // It starts as true so that the check below proves stop_search wrote false: a search that was
    // ordered but not started has no engine to tell.
    bool tell = true;
    ASSERT_TRUE(table.stop_search(tell).done());
    EXPECT_FALSE(tell);
    EXPECT_FALSE(table.searching());

    ASSERT_TRUE(table.play(entry_of("c3-d4"), 0).done());
    const auto order = table.next_search(0);
    table.search_started();
    ASSERT_TRUE(table.stop_search(tell).done());
    // Once the search has started, the engine must be told to stop, and the search stays open
    // until search_done brings its answer.
    EXPECT_TRUE(tell);
    table.search_done(answered(order->position, "f6-g5"), 0);
    EXPECT_EQ(table.search()->state, SearchState::stopped);
    EXPECT_EQ(table.game().moves.size(), 2u) << "a stopped move is still played";
}

TEST(PlayTable, AnEngineThatFailsLosesTheGame) {
    PlayTable table = table_from(START_FEN);
    ASSERT_TRUE(table.play(entry_of("c3-d4"), 0).done());
    // The order itself is not needed, but the call is: it opens the search that the failure below
    // closes.
    table.next_search(0);
    table.search_done(failed("it crashed"), 0);
    EXPECT_EQ(table.game().outcome, Outcome::white_wins);
    EXPECT_EQ(table.game().reason, "Black's engine: it crashed");
    EXPECT_EQ(table.play(entry_of("d4-e5"), 0).refusal, Refusal::game_over);
}

TEST(PlayTable, TheClockChargesEachSideAndAFlagFallEndsTheGame) {
    // One minute a side with two seconds added for each move, on a clock that starts at 100. White
    // moves at 110 and is left with 60 - 10 + 2 = 52 seconds.
    PlayTable table = table_from(START_FEN, {1, 2}, 100);
    ASSERT_TRUE(table.play(entry_of("c3-d4"), 110).done());
    EXPECT_DOUBLE_EQ(time_left(table.clock(), WHITE, 110), 60 - 10 + 2);
    const auto order = table.next_search(110);
    ASSERT_TRUE(order);
    // The engine's budget comes from its own clock.
    const MoveTime expected = move_time(table.clock(), BLACK, 110);
    // Black's minute starts to run at 110 and is over at 170, so the answer delivered at 171 comes
    // one second late.
    EXPECT_DOUBLE_EQ(order->seconds, expected.seconds);
    EXPECT_DOUBLE_EQ(order->max_seconds, expected.max_seconds);
    // Its answer comes after its time ran out: the move is not played.
    table.search_done(answered(order->position, "f6-g5"), 171);
    EXPECT_EQ(table.game().moves.size(), 1u);
    EXPECT_EQ(table.game().outcome, Outcome::white_wins);
    EXPECT_EQ(table.game().reason, flag_fall_reason(BLACK).text);
    EXPECT_STREQ(end_reason(table.game()).kind.name, "time_ran_out");
    // Sides are numbered 1 and 2, so 0 means that neither side's clock is running once the game is
    // over.
    EXPECT_EQ(table.clock().running, 0);

    // A person whose time ran out loses at the next thing they do.
    PlayTable people = table_from(START_FEN, {1, 0}, 0);
    ASSERT_TRUE(people.set_players(both_people()).done());
    // White's minute started at 0: at 59.9 it still has time, and at 60.5 it has none. The move
    // tried then is refused because play settles the clock before it looks at the move.
    EXPECT_FALSE(people.check_clock(59.9));
    EXPECT_EQ(people.play(entry_of("c3-d4"), 60.5).refusal, Refusal::game_over);
    EXPECT_EQ(people.game().outcome, Outcome::black_wins);
}

// Taking moves back after a flag fall would leave the fallen side at zero
// and lose the game again at once: every way back into it is refused, with
// its reason, while the board may still be stepped through.
TEST(PlayTable, AGameLostOnTimeCannotBeReopened) {
    PlayTable table = table_from(START_FEN, {1, 0}, 0);
    ASSERT_TRUE(table.set_players(both_people()).done());
    ASSERT_TRUE(table.play(entry_of("c3-d4"), 1).done());
    ASSERT_TRUE(table.play(entry_of("f6-g5"), 2).done());
    // After this undo there is one move to take back and one to redo, so both refusals below come
    // from the time loss and not from an empty list.
    ASSERT_TRUE(table.undo(3).done());
    ASSERT_EQ(table.game().undone.size(), 1u);
    // The undo at 3 does not hand Black a fresh minute: a full 60 seconds counted from there would
    // last until 63, past the 62.5 checked here.
    ASSERT_TRUE(table.check_clock(62.5)) << "Black's time ran out";
    ASSERT_EQ(table.game().outcome, Outcome::white_wins);
    EXPECT_TRUE(table.lost_on_time());

    struct Case {
        const char* name;
        TableAnswer answer;
        const char* kind;
    };
    // Both calls are made here, on the same lost game. The counts checked after the loop show that
    // neither of them moved a ply.
    const Case cases[] = {
        {"undo", table.undo(63), "undo_after_time_loss"},
        {"redo", table.redo(63), "redo_after_time_loss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.answer.refusal, Refusal::lost_on_time);
        EXPECT_STREQ(c.answer.reason.kind.name, c.kind);
        // The refusal has a kind of its own for each action and carries the reason the game ended
        // as its cause, so both can be told to the person.
        ASSERT_EQ(c.answer.reason.cause.size(), 1u);
        EXPECT_STREQ(c.answer.reason.cause[0].kind.name, "time_ran_out");
    }
    EXPECT_EQ(table.game().moves.size(), 1u);
    EXPECT_EQ(table.game().undone.size(), 1u);
    EXPECT_EQ(table.game().outcome, Outcome::white_wins);

    // An earlier position may be shown, but no move is played from it.
    ASSERT_TRUE(table.show(0).done());
    // Ply 0 has White, a person, to move, so neither the turn nor an engine stands in the way. The
    // lost game alone bars the move.
    EXPECT_FALSE(table.person_may_move());
    const TableAnswer away = table.play(entry_of("c3-b4"), 64);
    EXPECT_EQ(away.refusal, Refusal::lost_on_time);
    EXPECT_STREQ(away.reason.kind.name, "move_after_time_loss");
    EXPECT_EQ(table.game().moves.size(), 1u);

    // A new game starts with a fresh clock and takes moves back again.
    ASSERT_TRUE(table.start_from(position_of(START_FEN), {1, 0}, 100).done());
    // start_from clears the loss along with the old game, and the new clock counts from the time
    // passed in, here 100.
    EXPECT_FALSE(table.lost_on_time());
    ASSERT_TRUE(table.play(entry_of("c3-d4"), 101).done());
    EXPECT_TRUE(table.undo(102).done());

    // A flag fall at the start position: nothing to take back, as before.
    PlayTable start = table_from(START_FEN, {1, 0}, 0);
    ASSERT_TRUE(start.check_clock(60.5));
    // With no moves in the game, the lack of a move to undo is reported ahead of the loss on time.
    EXPECT_EQ(start.undo(61).refusal, Refusal::no_move_to_undo);

    // A game that ended otherwise still takes its moves back.
    PlayTable resigned = table_from(START_FEN, {1, 0}, 0);
    ASSERT_TRUE(resigned.set_players(both_people()).done());
    ASSERT_TRUE(resigned.play(entry_of("c3-d4"), 1).done());
    ASSERT_TRUE(resigned.resign(2).done());
    // The undo also lifts the result: the game is ongoing again, which is what a loss on time
    // rules out.
    EXPECT_TRUE(resigned.undo(3).done());
    EXPECT_EQ(resigned.game().outcome, Outcome::ongoing);
}

TEST(PlayTable, ResignationEndsTheGameForThePersonsSide) {
    PlayTable table = table_from(START_FEN);
    ASSERT_TRUE(table.resign(0).done());
    EXPECT_EQ(table.game().outcome, Outcome::black_wins);
    EXPECT_EQ(table.game().reason, "White resigned");
    EXPECT_EQ(table.resign(0).refusal, Refusal::game_over);

    PlayTable engines = table_from(START_FEN);
    Players players;
    players.engine = {true, true};
    ASSERT_TRUE(engines.set_players(players).done());
    // Resigning is done for the side a person plays, so with an engine on both sides there is
    // nobody it could apply to.
    EXPECT_EQ(engines.resign(0).refusal, Refusal::nobody_to_resign);
}

TEST(PlayTable, ADrawOfferIsWeighedByTheEnginesEvaluation) {
    // The limit is inclusive on both sides: a draw is accepted from -DRAW_ACCEPT_POINTS to
    // DRAW_ACCEPT_POINTS, and one point beyond either end declines it. Each eval is given from the
    // engine's own view.
    const struct {
        int eval;
        bool drawn;
        const char* notice;
    } cases[] = {
        {DRAW_ACCEPT_POINTS, true, ""},
        {-DRAW_ACCEPT_POINTS, true, ""},
        {DRAW_ACCEPT_POINTS + 1, false, "The engine declines the draw: it counts itself ahead."},
        {-DRAW_ACCEPT_POINTS - 1, false, "The engine declines the draw: it counts you ahead."},
    };
    for (const auto& c : cases) {
        PlayTable table = table_from(START_FEN);
        ASSERT_TRUE(table.play(entry_of("c3-d4"), 0).done());
        const auto move = table.next_search(0);
        // The game is brought back to White's turn with Black's search closed, so the next order
        // can be the one that weighs the draw.
        table.search_done(answered(move->position, "f6-g5"), 0);
        ASSERT_TRUE(table.offer_draw(0).done());
        // The offer is pending as soon as it is made, before next_search has handed out the search
        // that weighs it.
        EXPECT_EQ(table.offer_draw(0).refusal, Refusal::draw_being_weighed);
        const auto weigh = table.next_search(0);
        ASSERT_TRUE(weigh);
        EXPECT_EQ(weigh->kind, SearchKind::draw);
        EXPECT_EQ(weigh->level, FULL_LEVEL);
        // The engine weighs the position as the person leaves it to the
        // engine: its evaluation is from the side to move there, White.
        table.search_done(answered(weigh->position, "g3-h4", -c.eval), 0);
        // The sign was turned for White's view. An eval of DRAW_ACCEPT_POINTS + 1 is sent as its
        // negative, which the table reads as Black, the engine, being ahead, and it declines.
        EXPECT_EQ(table.game().outcome == Outcome::draw, c.drawn) << c.eval;
        EXPECT_EQ(table.notice().text, c.notice) << c.eval;
    }

    PlayTable people = table_from(START_FEN);
    ASSERT_TRUE(people.set_players(both_people()).done());
    // An offer is answered by an engine's evaluation, so it is refused when both sides are people.
    EXPECT_EQ(people.offer_draw(0).refusal, Refusal::draw_needs_engine);
    // White's one move takes Black's last piece: nothing is left to weigh.
    PlayTable decided = table_from("W:W22:B18");
    EXPECT_EQ(decided.offer_draw(0).refusal, Refusal::draw_decided);
}

TEST(PlayTable, AnAnalysisFollowsThePositionShownAndEndsWhenItYields) {
    PlayTable table = table_from(START_FEN);
    ASSERT_TRUE(table.set_players(both_people()).done());
    table.set_analysis(true);
    auto order = table.next_search(0);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->kind, SearchKind::analysis);
    // The order is marked as one that may yield, and the answer at the end of this test comes back
    // with that mark set.
    EXPECT_TRUE(order->yields);
    EXPECT_TRUE(table.person_may_move()) << "moves may be tried during an analysis";
    EXPECT_EQ(table.ask_hint(0).refusal, Refusal::analysis_shows_best);
    // The first analysis is still open here. Playing a move is not refused as it would be while
    // the engine thinks over its own move, and it makes the table order a new search.
    ASSERT_TRUE(table.play(entry_of("c3-d4"), 0).done());
    order = table.next_search(0);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->position.side, BLACK) << "the new position is analysed";
    SearchOutcome yielded = answered(order->position, "f6-g5");
    // An answer that yielded ends the analysis as a whole: the table turns it off, leaves a notice
    // and orders no further search, where a move played merely restarts it on the new position.
    yielded.yielded = true;
    table.search_done(yielded, 0);
    EXPECT_FALSE(table.analysis());
    EXPECT_FALSE(table.notice().text.empty());
    EXPECT_FALSE(table.next_search(0));
}

TEST(PlayTable, ALoadedGameHoldsTheEnginesMoveAndGoesBackWhole) {
    GameRecord record;
    std::string error;
    int total = 0;
    // The text holds three plies, 22-18, 11-15 and 18x11, and ends with the mark of an unfinished
    // game, so Black is to move and the game can go on.
    ASSERT_TRUE(read_pdn_game("[Event \"Club\"]\n[White \"Ann\"]\n1. 22-18 {opening} 11-15 2. 18x11 *\n", 0,
                              DEFAULT_MOVE_CAP, record, total, error))
        << error;
    PlayTable table;
    table.load(record);
    EXPECT_TRUE(table.engine_waits()) << "Black, the engine, is to move in the loaded game";
    // A loaded game does not set the engine off by itself. No order is given until resume is
    // called below.
    EXPECT_FALSE(table.next_search(0));
    GameRecord back = table.record("Tavrin");
    // The table's record keeps the tags that were loaded, so White stays "Ann" and is not renamed
    // after the kind of player.
    EXPECT_EQ(tag_text(back, "Event"), "Club");
    EXPECT_EQ(tag_text(back, "White"), "Ann");
    EXPECT_EQ(back.notes.at(0).comments.at(0), "opening");

    ASSERT_TRUE(table.resume().done());
    const auto order = table.next_search(0);
    ASSERT_TRUE(order);
    // Black takes back the piece that captured on 11-15's way, which adds a fourth ply to the
    // three that were loaded.
    table.search_done(answered(order->position, "8x15"), 0);
    back = table.record("Tavrin");
    EXPECT_EQ(back.game.moves.size(), 4u);
    EXPECT_EQ(back.notes.at(0).comments.at(0), "opening") << "the notes of the moves kept";
    // Three of the four moves come from the loaded game. The engine's reply is new and is not
    // counted, and the notes checked above belong to the part kept.
    EXPECT_EQ(table.loaded_moves_kept(), 3u);
}

TEST(PlayTable, ANewGameNamesWhoPlayedEachSide) {
    PlayTable table = table_from(START_FEN);
    ASSERT_TRUE(table.play(entry_of("c3-d4"), 0).done());
    const auto order = table.next_search(0);
    table.search_done(answered(order->position, "f6-g5"), 0);
    // White hands its side to the engine.
    Players engines;
    // White's first move was made by a person and its second comes from the engine, so its tag
    // names both. Black's only move was the engine's, and its tag names the engine alone.
    engines.engine = {true, true};
    ASSERT_TRUE(table.set_players(engines).done());
    const auto next = table.next_search(0);
    // The engine now answers for White, with a move into the cell that c3-d4 left empty.
    table.search_done(answered(next->position, "b2-c3"), 0);
    const GameRecord record = table.record("Tavrin");
    EXPECT_EQ(tag_text(record, "White"), "Human and Tavrin");
    EXPECT_EQ(tag_text(record, "Black"), "Tavrin");
}

}  // namespace
}  // namespace tavrin::host
