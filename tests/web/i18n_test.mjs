// The page's two tables of words (web/assets/strings-en.js, strings-ru.js):
// the same keys and parts in both, none empty, every key the page's modules
// and its HTML look up present, every kind of reason the server makes said;
// and how the words are filled in (a side's cases, a number's forms, a
// reason within a reason, the server's text for a kind the page lacks).
//   node --test tests/web/i18n_test.mjs
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import {
  chooseLanguage, format, partNames, say, sayReason, setLanguage, setSquareNotation, t, TABLES,
} from "../../web/assets/i18n.js";

const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const ASSETS = join(ROOT, "web", "assets");
const { en: EN, ru: RU } = TABLES;

function sources(folder, extension) {
  return readdirSync(folder)
    .filter((name) => name.endsWith(extension))
    .map((name) => ({ name, text: readFileSync(join(folder, name), "utf8") }));
}

// The modules that draw the page; the tables themselves and i18n.js aside.
const MODULES = sources(ASSETS, ".js").filter(({ name }) => !name.startsWith("strings-") && name !== "i18n.js");
const HTML = readFileSync(join(ASSETS, "index.html"), "utf8");

// Keys looked up by the modules: every string literal that has the form of
// a key and begins as the tables' keys do ("status.", "why."...), wherever it
// stands (t("key"), { key: "key" }, a choice between two keys); a key built
// from parts (`engine.${kind}.done`) as a pattern that some key must match.
function keysUsed() {
  const prefixes = new Set(Object.keys(EN).map((key) => key.split(".")[0]));
  const fixed = new Set();
  const patterns = new Set();
  for (const { name, text } of MODULES) {
    for (const m of text.matchAll(/"([a-z_]+(?:\.[a-z_]+)+)"/g))
      if (prefixes.has(m[1].split(".")[0]) && !m[1].endsWith(".js")) fixed.add(`${m[1]}\t${name}`);
    for (const m of text.matchAll(/\bt\(\s*"([^"]+)"/g)) fixed.add(`${m[1]}\t${name}`);
    for (const m of text.matchAll(/\b(?:t\(\s*|key:\s*)`([^`]+)`/g)) patterns.add(`${m[1]}\t${name}`);
  }
  return { fixed, patterns };
}

describe("the tables", () => {
  test("have the same keys", () => {
    const en = Object.keys(EN).sort(), ru = Object.keys(RU).sort();
    assert.deepEqual(en.filter((key) => !(key in RU)), [], "keys only in English");
    assert.deepEqual(ru.filter((key) => !(key in EN)), [], "keys only in Russian");
  });

  test("have no empty entry", () => {
    for (const [name, table] of Object.entries(TABLES))
      for (const [key, words] of Object.entries(table)) {
        assert.equal(typeof words, "string", `${name} ${key}`);
        assert.notEqual(words.trim(), "", `${name} ${key} is empty`);
      }
  });

  test("give each key the same parts in both languages", () => {
    for (const key of Object.keys(EN)) {
      const en = [...new Set(partNames(EN[key]))].sort(), ru = [...new Set(partNames(RU[key] || ""))].sort();
      assert.deepEqual(ru, en, `the parts of ${key}`);
    }
  });

  test("leave no English word in the Russian words", () => {
    // Words that are no language's (formats, protocols) may stay as they are.
    const allowed = new Set(["FEN", "PDN", "UTF", "Windows", "Tavrin", "Home", "End", "Enter", "Ctrl", "WebSocket", "POST",
      "C", "JSON", "Content", "Type", "Length", "application", "json", "pdn", "x", "api", "sessions", "ID", "ACTION", "numeric",
      "algebraic", "game", "from", "H", "F", "W", "B", "e.g"]);
    for (const [key, words] of Object.entries(RU)) {
      const latin = words.replace(/\{[^{}]*\}/g, "").replace(/\b[a-h][1-8]\b/g, "").match(/[A-Za-z]+/g) || [];
      const foreign = latin.filter((word) => !allowed.has(word) && !/^[a-h]$/.test(word));
      assert.deepEqual(foreign, [], `${key}: ${words}`);
    }
  });
});

describe("every key the page looks up", () => {
  const { fixed, patterns } = keysUsed();

  test("is in both tables", () => {
    assert.ok(fixed.size > 0, "no lookup was found: the scan no longer reads the modules");
    for (const entry of fixed) {
      const [key, file] = entry.split("\t");
      assert.ok(key in EN && key in RU, `${file} looks up ${key}`);
    }
  });

  test("built from parts matches keys of the tables", () => {
    for (const entry of patterns) {
      const [template, file] = entry.split("\t");
      const pattern = new RegExp(`^${template.split(/\$\{[^}]+\}/).map((s) => s.replace(/[.*+?^()|[\]\\]/g, "\\$&")).join("[a-z_]+")}$`);
      assert.ok(Object.keys(EN).some((key) => pattern.test(key)), `${file} builds ${template}, which no key matches`);
    }
    // The parts those keys are built from.
    const built = [
      ...["move", "hint", "analysis", "draw"].flatMap((kind) => ["done", "stopped", "failed"].map((end) => `engine.${kind}.${end}`)),
      "refusal.capture", "refusal.immobile", "mark.dubious", "mark.mistake", "mark.blunder",
      "eval.wins.white", "eval.wins.black", "eval.wins_in.white", "eval.wins_in.black",
      "side.white", "side.black", "side.white.gen", "side.black.gen", "side.white.cap", "side.black.cap",
    ];
    for (const key of built) assert.ok(key in EN && key in RU, key);
  });

  test("in the HTML is in both tables", () => {
    const found = [...HTML.matchAll(/data-i18n(?:-[a-z-]+)?="([^"]+)"/g)].map((m) => m[1]);
    assert.ok(found.length > 0, "the HTML has no data-i18n");
    for (const key of found) assert.ok(key in EN && key in RU, `index.html looks up ${key}`);
  });
});

describe("the server's reasons", () => {
  test("have words for every kind the server makes", () => {
    // A kind is written "no_move"_kind where the server makes the reason.
    const kinds = new Set();
    for (const folder of ["host", "web"])
      for (const { text } of [...sources(join(ROOT, folder), ".cpp"), ...sources(join(ROOT, folder), ".h")])
        for (const m of text.matchAll(/"([a-z_]+)"_kind/g)) kinds.add(m[1]);
    assert.ok(kinds.has("no_move") && kinds.has("too_many_tabs"), "the scan no longer finds the kinds");
    // The page's own: an unreachable server, an answer that is no JSON.
    for (const kind of ["unreachable", "server_answered"]) kinds.add(kind);
    for (const kind of kinds) assert.ok(`why.${kind}` in EN && `why.${kind}` in RU, `no words for the kind ${kind}`);
  });

  test("are said by kind, with their parts, or else in the server's words", () => {
    const cases = [
      { reason: { kind: "no_move", text: "Black has no legal move", params: { side: "black" } },
        en: "Black has no legal move", ru: "у чёрных нет ходов" },
      { reason: { kind: "resigned", text: "White resigned", params: { side: "white" } },
        en: "White resigned", ru: "Белые сдались" },
      { reason: { kind: "game_over", text: "the game is over: ...", params: {
        cause: { kind: "time_ran_out", text: "Black's time ran out", params: { side: "black" } } } },
        en: "the game is over: Black's time ran out", ru: "партия окончена: у чёрных истекло время" },
      { reason: { kind: "move_cap", text: "the cap of 21 moves", params: { moves: "21" } },
        en: "the cap of 21 moves", ru: "достигнут предел в 21 ход" },
      { reason: { kind: "a_kind_the_page_lacks", text: "in the server's words", params: {} },
        en: "in the server's words", ru: "in the server's words" },
      { reason: { kind: "", text: "no kind at all" }, en: "no kind at all", ru: "no kind at all" },
    ];
    for (const { reason, en, ru } of cases) {
      setLanguage("en");
      assert.equal(sayReason(reason), en);
      setLanguage("ru");
      assert.equal(sayReason(reason), ru);
    }
    // A square is said as the page writes moves.
    const crowned = { kind: "position_man_on_crowning_row", text: "White man on 1: ...",
      params: { side: "white", square: "1", row: "1-4", square_algebraic: "b8", row_algebraic: "b8-h8" } };
    setLanguage("en");
    setSquareNotation(true);
    assert.equal(sayReason(crowned), "White man on b8: a man on its crowning row (b8-h8) would be a king");
    setSquareNotation(false);
    assert.equal(sayReason(crowned), "White man on 1: a man on its crowning row (1-4) would be a king");
    // As an answer holds it: FIELD, FIELD_kind and FIELD_params.
    setLanguage("ru");
    const answer = { error: "there is no move to take back", error_kind: "nothing_to_undo", error_params: {} };
    assert.equal(say(answer, "error"), "нет хода, который можно отменить");
    setLanguage("en");
  });
});

describe("the words filled in", () => {
  test("take the Russian form of the number", () => {
    setLanguage("ru");
    const cases = [[1, "1 ход"], [2, "2 хода"], [4, "4 хода"], [5, "5 ходов"], [11, "11 ходов"], [12, "12 ходов"],
      [21, "21 ход"], [22, "22 хода"], [25, "25 ходов"], [101, "101 ход"], [111, "111 ходов"], [0, "0 ходов"]];
    for (const [n, words] of cases) assert.equal(format("{n} {n|ход|хода|ходов}", { n }), words, `${n}`);
    setLanguage("en");
    for (const [n, words] of [[1, "1 move"], [2, "2 moves"], [0, "0 moves"]])
      assert.equal(format("{n} {n|move|moves}", { n }), words);
  });

  test("say a side in its case", () => {
    setLanguage("ru");
    assert.equal(t("status.to_move", { side: "white" }), "Ход белых.");
    assert.equal(t("status.thinking", { side: "black" }), "Чёрные (движок) думают…");
    assert.equal(t("banner.draw", { result: "1/2-1/2", reason: "x" }), "Ничья (1/2-1/2): x");
    setLanguage("en");
    assert.equal(t("status.to_move", { side: "black" }), "Black to move.");
    // Text that only looks like a part stays as given: a FEN's side letter.
    assert.equal(t("why.fen_side", { side: "X" }), "side to move must be W or B, not 'X'");
  });

  test("fall back to English, then to the key, for a key a table lacks", () => {
    setLanguage("ru");
    assert.equal(t("no.such.key"), "no.such.key");
    setLanguage("en");
  });
});

describe("the language chosen", () => {
  test("is the one picked, else the first of Russian or English the browser prefers", () => {
    const cases = [
      { picked: undefined, preferred: ["ru-RU", "en-US"], language: "ru" },
      { picked: undefined, preferred: ["ru"], language: "ru" },
      { picked: undefined, preferred: ["en-GB", "ru"], language: "en" },
      { picked: undefined, preferred: ["de-DE", "ru-RU", "en"], language: "ru" },
      { picked: undefined, preferred: ["uk-UA", "de"], language: "en" },
      { picked: undefined, preferred: ["rus"], language: "en" },
      { picked: undefined, preferred: [], language: "en" },
      { picked: "en", preferred: ["ru-RU"], language: "en" },
      { picked: "ru", preferred: ["en-US"], language: "ru" },
      { picked: "fr", preferred: ["ru-RU"], language: "ru" },
    ];
    for (const { picked, preferred, language } of cases)
      assert.equal(chooseLanguage(picked, preferred), language, `${picked} ${preferred}`);
  });
});
