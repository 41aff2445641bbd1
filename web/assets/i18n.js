// The page's language: English or Russian, as the browser prefers until the
// person picks one on the page (kept with the other options). Every word comes
// from the tables of strings-en.js and strings-ru.js through t(); the
// server's reasons are said by their kind through say(), in the server's own
// English words for a kind the tables lack. Moves, squares, numbers and PDN
// stay as they are.

import { EN } from "./strings-en.js";
import { RU } from "./strings-ru.js";

export const TABLES = { en: EN, ru: RU };
export const LANGUAGES = Object.keys(TABLES);

// The plural categories of Intl.PluralRules in the order a table lists the
// forms; a missing form is the last one given.
const PLURAL_ORDER = { en: ["one", "other"], ru: ["one", "few", "many", "other"] };
const SIDES = ["white", "black"];

let current = "en";

export function language() { return current; }

export function setLanguage(name) { current = TABLES[name] ? name : "en"; }

// The language of a page: the one the person picked, else the first of
// Russian or English among the browser's languages, else English.
export function chooseLanguage(picked, preferred = []) {
  if (TABLES[picked]) return picked;
  for (const tag of preferred) {
    const lower = String(tag).toLowerCase();
    if (lower === "ru" || lower.startsWith("ru-")) return "ru";
    if (lower === "en" || lower.startsWith("en-")) return "en";
  }
  return "en";
}

function lookup(key, name = current) {
  const table = TABLES[name] || EN;
  if (key in table) return table[key];
  return key in EN ? EN[key] : key;
}

export function has(key) { return key in (TABLES[current] || EN); }

function plural(name, count, forms) {
  const category = new Intl.PluralRules(name === "ru" ? "ru" : "en").select(Number(count));
  const index = PLURAL_ORDER[name === "ru" ? "ru" : "en"].indexOf(category);
  return forms[Math.min(index < 0 ? forms.length - 1 : index, forms.length - 1)];
}

// One part of a template: {name}, {name:form} or {name|one|few|many}.
function part(name, written, params) {
  const [head, ...forms] = written.split("|");
  const [key, form] = head.split(":");
  const value = params[key];
  if (forms.length > 0) return plural(name, value, forms);
  if (value && typeof value === "object") return sayReason(value);
  if (SIDES.includes(value)) return lookup(`side.${value}${form ? `.${form}` : ""}`, name);
  return value === undefined || value === null ? "" : String(value);
}

// A template of a table filled in; the names of its parts, for the tests.
export function format(template, params = {}, name = current) {
  return template.replace(/\{([^{}]+)\}/g, (_, written) => part(name, written, params));
}

export function partNames(template) {
  return [...template.matchAll(/\{([^{}]+)\}/g)].map((m) => m[1].split("|")[0].split(":")[0]);
}

// The words of `key` with its parts.
export function t(key, params = {}) { return format(lookup(key), params); }

// A reason of the server, {kind, text, params}: the table's words for its
// kind, or its English text.
// Squares in a reason are said as the page writes moves: a part NAME sent
// with NAME_algebraic beside it (the server gives both, "5" and "a7") takes
// the letters when the page writes moves in letters.
let algebraicSquares = false;
export function setSquareNotation(algebraic) { algebraicSquares = !!algebraic; }

function squaresAsWritten(params) {
  if (!algebraicSquares) return params;
  const written = { ...params };
  for (const [name, value] of Object.entries(params))
    if (name.endsWith("_algebraic")) written[name.slice(0, -"_algebraic".length)] = value;
  return written;
}

export function sayReason(reason) {
  if (!reason) return "";
  if (reason.kind && has(`why.${reason.kind}`)) return t(`why.${reason.kind}`, squaresAsWritten(reason.params || {}));
  return reason.text || "";
}

// The reason an answer or a state gives in FIELD, with FIELD_kind and
// FIELD_params beside it.
export function reasonOf(object, field) {
  if (!object) return null;
  return { kind: object[`${field}_kind`] || "", text: object[field] || "", params: object[`${field}_params`] || {} };
}

export function say(object, field) { return sayReason(reasonOf(object, field)); }

// A message kept to be shown, in whichever language is chosen by then: the
// page's own ({key, params}) or the server's reason ({kind, text, params}).
export function message(shown) {
  if (!shown) return "";
  if (typeof shown === "string") return shown;
  return shown.key ? t(shown.key, shown.params || {}) : sayReason(shown);
}

// Elements that show a message, which a change of language says again.
const showing = new Map();

export function showMessage(element, shown) {
  if (shown) showing.set(element, shown);
  else showing.delete(element);
  element.textContent = message(shown);
}

// The page's fixed words: data-i18n for an element's text, and
// data-i18n-title, -aria-label and -placeholder for its attributes.
export function translatePage(root) {
  const attributes = ["title", "aria-label", "placeholder"];
  for (const element of root.querySelectorAll("[data-i18n]")) element.textContent = t(element.dataset.i18n);
  for (const attribute of attributes)
    for (const element of root.querySelectorAll(`[data-i18n-${attribute}]`))
      element.setAttribute(attribute, t(element.getAttribute(`data-i18n-${attribute}`)));
  for (const [element, shown] of showing) element.textContent = message(shown);
  if (root.documentElement) {
    root.documentElement.lang = current;
    root.title = t("page.title");
  }
}
