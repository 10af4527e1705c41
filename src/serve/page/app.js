// The page of 62811cli serve. It holds no rule of the chip: every value,
// text, limit and diagnostic comes from the server; the page lays out the six
// tab pages from their templates (where each control stands) and their
// descriptions (what each control shows), sends what the user types and
// shows what comes back.
"use strict";

const X_SCALE = 2.1; // pixels per horizontal dialog unit
const Y_SCALE = 2.15; // pixels per vertical dialog unit

const state = {
  pages: null, // the six pages' descriptions (/api/pages)
  templates: null, // where their controls stand (/templates.json)
  session: null,
  image: null, // the list id of the open image, or null
  imageName: "",
  config: null, // the last configuration answer
  unsaved: false,
  notes: {}, // control -> the last refusal or note of its entry
  readOnly: false,
  images: [],
  activeTab: 0,
};

const $ = (id) => document.getElementById(id);

function element(tag, attributes = {}, ...children) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === null || value === undefined || value === false) continue;
    if (name === "class") made.className = value;
    else if (name === "text") made.textContent = value;
    else made.setAttribute(name, value === true ? "" : String(value));
  }
  for (const child of children) made.append(child);
  return made;
}

// Requests are numbered as they are sent: the browser may hand their
// answers back in another order, and a configuration is shown only when no
// later one has been shown (render).
let requestsSent = 0;
let configShown = 0;

// One request to the server; a refusal throws with the server's line.
async function api(method, path, body) {
  const serial = ++requestsSent;
  const options = { method, headers: {}, credentials: "same-origin" };
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  const type = response.headers.get("Content-Type") || "";
  const data = type.startsWith("application/json") ? await response.json() : await response.text();
  if (!response.ok) {
    const error = new Error(data && data.error ? data.error : "the server answered " + response.status);
    error.status = response.status;
    error.data = data;
    throw error;
  }
  if (data && typeof data === "object") data.serial = serial;
  return data;
}

function say(text, kind = "info") {
  const box = $("message");
  box.textContent = text;
  box.className = kind;
}

// A template's text as shown: "&&" is "&", a single "&" marks the access key.
function shownText(text) {
  return text.replace(/&(&?)/g, "$1");
}

function controlId(control) {
  return "c" + control;
}

// --- Laying the pages out ------------------------------------------------

function settingRows(page) {
  const rows = new Map();
  for (const row of page.settings) {
    const last = row.last || row.first;
    for (let control = row.first; control <= last; control++) rows.set(control, row);
  }
  return rows;
}

function tipOf(page, control) {
  for (const row of page.settings) {
    if (control >= row.first && control <= (row.last || row.first)) return row.help;
  }
  for (const tip of page.tips) {
    if (control >= tip.first && control <= (tip.last || tip.first)) return tip.text;
  }
  return "";
}

function place(node, control) {
  node.style.left = control.x * X_SCALE + "px";
  node.style.top = control.y * Y_SCALE + "px";
  node.style.width = control.w * X_SCALE + "px";
  node.style.height = control.h * Y_SCALE + "px";
  return node;
}

function focusable(kind) {
  return ["edit", "combo", "list-combo", "list"].includes(kind);
}

function buildPage(page, index) {
  const template = state.templates[String(page.template)];
  const panel = element("div", {
    id: "page-" + index,
    role: "tabpanel",
    "aria-labelledby": "tab-" + index,
    class: "page",
    hidden: index !== state.activeTab,
  });
  const surface = element("div", { class: "surface" });
  surface.style.width = template.width * X_SCALE + "px";
  surface.style.height = template.height * Y_SCALE + "px";
  panel.append(surface);

  const rows = settingRows(page);
  const choices = new Map(page.choices.map((choice) => [choice.control, choice]));
  const fields = new Map(page.fields.map((field) => [field.control, field]));
  const groups = []; // group boxes, to name the buttons inside them
  let labels = page.labels.slice();
  let pendingLabel = null; // a static text waiting for the control it names

  template.controls.forEach((control, position) => {
    const hasText = ["group", "text", "radio", "check"].includes(control.kind) && control.text !== "";
    let text = control.text;
    if (hasText && labels.length > 0 && (labels[0].control === -1 || labels[0].control === control.id)) {
      text = labels.shift().text;
    }
    text = shownText(text);
    const tip = control.id > 0 ? tipOf(page, control.id) : "";
    const id = control.id > 0 ? controlId(control.id) : "p" + index + "-" + position;
    const row = rows.get(control.id);
    let node = null;

    switch (control.kind) {
      case "group": {
        node = element("div", { class: "group", "aria-hidden": "true" }, element("span", { class: "legend", id: id + "-legend", text }));
        groups.push({ control, legend: id + "-legend", text });
        break;
      }
      case "text": {
        const next = template.controls[position + 1];
        if (control.id > 0 && (control.text === "" || control.style.includes("SS_SUNKEN"))) {
          node = element("output", {
            id,
            class: control.style.includes("SS_SUNKEN") ? "shown sunken" : "shown",
            "data-control": control.id,
            text: control.text === "" ? null : text,
          });
          if (pendingLabel) node.setAttribute("aria-labelledby", pendingLabel);
        } else {
          node = element(next && focusable(next.kind) ? "label" : "span", { id, class: "label", text });
          if (next && focusable(next.kind) && next.id > 0) node.setAttribute("for", controlId(next.id));
          if (control.id > 0) node.dataset.control = control.id;
        }
        pendingLabel = control.text !== "" ? id : null;
        break;
      }
      case "radio":
      case "check": {
        const input = element("input", {
          type: control.kind === "radio" ? "radio" : "checkbox",
          id,
          "data-control": control.id,
        });
        if (control.kind === "radio") {
          const choice = choices.get(control.id);
          input.name = choice ? choice.key : "platform";
          if (choice) input.value = String(choice.value);
        } else if (row) {
          input.name = row.key;
        }
        const caption = element("span", { class: "caption", id: id + "-caption", text });
        node = element("label", { class: "button-label", for: id }, input, caption);
        const group = groups.find((g) => inside(control, g.control));
        if (group) input.setAttribute("aria-describedby", group.legend);
        input.addEventListener("change", () => onButton(control.id, input));
        break;
      }
      case "edit":
      case "combo": {
        const field = fields.get(control.id);
        const input = element("input", {
          type: "text",
          id,
          class: "field",
          "data-control": control.id,
          autocomplete: "off",
          spellcheck: "false",
          maxlength: field && field.max_length ? field.max_length : null,
          inputmode: control.style.includes("ES_NUMBER") ? "numeric" : null,
          "aria-describedby": "note-" + control.id,
        });
        if (!labelFor(template, position)) input.setAttribute("aria-label", row ? row.key : "value");
        if (control.kind === "combo") {
          // The template's height is the open list's: the field is one line.
          input.setAttribute("list", id + "-list");
          surface.append(element("datalist", { id: id + "-list" }));
          control = { ...control, h: 12 };
        }
        if (control.style.includes("SS_SUNKEN") || (row && row.use === "shown")) input.readOnly = true;
        // What the user types is kept until it is entered: an answer that
        // comes meanwhile (a tab's visit) does not put the old text back.
        input.addEventListener("input", () => (input.dataset.typing = "1"));
        input.addEventListener("change", () => onField(control.id, input));
        input.addEventListener("blur", () => {
          // Left unchanged (no entry made): the field shows the configuration.
          if (input.dataset.typing && input.dataset.shown !== undefined) input.value = input.dataset.shown;
          delete input.dataset.typing;
        });
        input.addEventListener("keydown", (event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            onField(control.id, input);
          } else if ((event.key === "ArrowUp" || event.key === "ArrowDown") && row && row.use === "timing") {
            event.preventDefault();
            step(control.id, event.key === "ArrowUp" ? 1 : -1);
          }
        });
        node = input;
        const note = element("span", { id: "note-" + control.id, class: "note", role: "status" });
        place(note, { x: control.x, y: control.y + control.h, w: Math.max(control.w, 90), h: 8 });
        surface.append(note);
        break;
      }
      case "list-combo": {
        node = element("select", { id, "data-control": control.id });
        if (!labelFor(template, position)) {
          const group = groups.find((g) => inside(control, g.control)) || findGroupAround(template, control);
          node.setAttribute("aria-label", group ? shownText(group.text) : "Predefined panels");
        }
        node.addEventListener("change", () => onPanel(node));
        control = { ...control, h: 12 };
        break;
      }
      case "updown": {
        const edit = control.id - 1;
        node = element(
          "span",
          { class: "updown", "aria-hidden": "true" },
          element("button", { type: "button", tabindex: "-1", text: "\u25B2" }),
          element("button", { type: "button", tabindex: "-1", text: "\u25BC" }),
        );
        const [up, down] = node.querySelectorAll("button");
        up.addEventListener("click", () => step(edit, 1));
        down.addEventListener("click", () => step(edit, -1));
        break;
      }
      case "progress":
        node = element("progress", { "data-control": control.id, "aria-hidden": "true", max: "1", value: "0" });
        break;
      case "list":
        node = element(
          "div",
          { class: "register-list" },
          element("table", { id }, element("thead", {}, element("tr")), element("tbody")),
        );
        break;
      default:
        return;
    }
    if (tip) node.title = tip;
    if (tip && node.querySelector) {
      const input = node.matches("input,select,output") ? node : node.querySelector("input");
      if (input) input.addEventListener("focus", () => ($("help").textContent = tip));
    }
    place(node, control);
    surface.append(node);
  });
  return panel;
}

// Whether control lies within the group box's rectangle.
function inside(control, box) {
  return control.x >= box.x && control.y >= box.y && control.x + control.w <= box.x + box.w + 2 && control.y + control.h <= box.y + box.h + 2;
}

function findGroupAround(template, control) {
  const box = template.controls.find((c) => c.kind === "group" && inside(control, c));
  return box ? { text: box.text } : null;
}

// Whether a static text right before the control (in template order) names it.
function labelFor(template, position) {
  const before = template.controls[position - 1];
  return before && before.kind === "text" && before.text !== "" && before.id <= 0;
}

function buildTabs() {
  const tabs = $("tabs");
  const pages = $("pages");
  state.pages.pages.forEach((page, index) => {
    const tab = element("button", {
      type: "button",
      role: "tab",
      id: "tab-" + index,
      "aria-controls": "page-" + index,
      "aria-selected": index === state.activeTab ? "true" : "false",
      tabindex: index === state.activeTab ? "0" : "-1",
      title: page.tip,
      text: page.caption,
    });
    tab.addEventListener("click", () => showTab(index));
    tab.addEventListener("keydown", (event) => {
      const count = state.pages.pages.length;
      const moves = { ArrowRight: 1, ArrowLeft: count - 1, Home: -index, End: count - 1 - index };
      if (!(event.key in moves)) return;
      event.preventDefault();
      const next = (index + moves[event.key]) % count;
      showTab(next);
      $("tab-" + next).focus();
    });
    tabs.append(tab);
    pages.append(buildPage(page, index));
  });
  const headings = $("c" + state.pages.register_list)?.querySelector("thead tr");
  if (headings) for (const heading of state.pages.register_columns) headings.append(element("th", { scope: "col", text: heading }));
}

function showTab(index) {
  state.activeTab = index;
  state.pages.pages.forEach((page, i) => {
    const tab = $("tab-" + i);
    tab.setAttribute("aria-selected", i === index ? "true" : "false");
    tab.tabIndex = i === index ? 0 : -1;
    $("page-" + i).hidden = i !== index;
  });
  $("help").textContent = state.pages.pages[index].tip;
  if (state.session) visit(index);
}

// A tab shown: what the window does as it builds the page (the Registers
// page finds the rows set by hand that other tabs overwrote).
async function visit(index) {
  try {
    const answer = await api("POST", "/api/visit", { session: state.session, page: index });
    render(answer);
    if (answer.note) renderDiagnostics(answer.checks, answer.note);
  } catch (error) {
    say(error.message, "error");
  }
}

// --- Showing a configuration --------------------------------------------

function settingOf(key) {
  return state.config.settings.find((row) => row.key === key);
}

function render(config) {
  // An answer overtaken by a later one that is shown already: the later
  // one holds its change too.
  if (config.serial < configShown) return;
  configShown = config.serial;
  state.config = config;
  const view = config.view;
  for (const page of state.pages.pages) {
    for (const row of page.settings) {
      const setting = settingOf(row.key);
      if (!setting) continue;
      if (row.use === "choice") {
        for (const choice of page.choices.filter((c) => c.key === row.key)) {
          const input = $(controlId(choice.control));
          if (input) input.checked = setting.value === choice.value;
        }
      } else if (row.use === "check") {
        const input = $(controlId(row.first));
        if (input) input.checked = setting.value === 1;
      } else if (row.use === "shown") {
        const node = $(controlId(row.first));
        if (node && !(String(row.first) in view.shown)) {
          if (node.tagName === "INPUT") node.value = setting.text;
          else node.textContent = setting.text;
        }
      }
    }
  }
  for (const [control, text] of Object.entries(view.fields)) {
    const input = $(controlId(control));
    if (input) {
      input.dataset.shown = text;
      // (A refused entry gives the field its old value back.)
      if (!input.dataset.typing) input.value = text;
    }
    const list = $(controlId(control) + "-list");
    if (list && view.lists[control]) {
      list.replaceChildren(...view.lists[control].map((name) => element("option", { value: name })));
    }
  }
  for (const [control, text] of Object.entries(view.shown)) {
    const node = $(controlId(control));
    if (!node) continue;
    if (node.tagName === "INPUT") node.value = text;
    else node.textContent = text;
  }
  for (const [control, text] of Object.entries(view.captions)) {
    const caption = $(controlId(control) + "-caption");
    if (caption) caption.textContent = text;
  }
  for (const node of document.querySelectorAll("#pages [data-control]")) {
    if ("disabled" in node && node.tagName !== "OUTPUT") node.disabled = view.disabled.includes(Number(node.dataset.control));
  }
  for (const platform of state.pages.platforms) {
    const input = $(controlId(platform.control));
    if (input) input.checked = view.platform === platform.control;
  }
  for (const page of state.pages.pages) {
    for (const row of page.settings.filter((r) => r.use === "timing")) {
      const bar = document.querySelector('progress[data-control="' + row.last + '"]');
      const bounds = view.bounds[String(row.first)];
      const setting = settingOf(row.key);
      if (bar && bounds && setting) {
        bar.max = Math.max(1, bounds.high - bounds.low);
        bar.value = Math.min(bar.max, Math.max(0, setting.value - bounds.low));
      }
    }
  }
  const panelList = document.querySelector('select[data-control="' + state.pages.panel_list + '"]');
  if (panelList) panelList.value = view.panel_item >= 0 ? String(view.panel_item) : "";
  renderRegisters(view.register_rows);
  renderDiagnostics(config.checks);
  renderPictures();
  for (const [control, note] of Object.entries(state.notes)) {
    const box = $("note-" + control);
    if (box) {
      box.textContent = note.text;
      box.className = "note " + (note.refused ? "refused" : "adjusted");
    }
  }
}

// The timing pictures, drawn by the server from the values as they stand;
// an answer that a later change overtook is dropped.
let pictureRound = 0;
async function renderPictures() {
  const round = ++pictureRound;
  for (const part of ["horizontal", "vertical", "memory"]) {
    try {
      const text = await api("GET", "/api/timing.svg?session=" + encodeURIComponent(state.session) + "&part=" + part);
      if (round !== pictureRound) return;
      const drawing = new DOMParser().parseFromString(text, "image/svg+xml").documentElement;
      if (drawing.nodeName !== "svg") continue;
      $("picture-" + part).replaceChildren(document.importNode(drawing, true));
    } catch (error) {
      $("picture-" + part).textContent = error.message;
    }
  }
}

function renderRegisters(rows) {
  const table = $(controlId(state.pages.register_list));
  if (!table) return;
  const body = table.querySelector("tbody");
  // The rows are made anew on every answer: the row that takes the Tab key,
  // and the focus where it was on a row, stay at the same position.
  const current = [...body.children].findIndex((line) => line.tabIndex === 0);
  const focused = [...body.children].indexOf(document.activeElement);
  const keep = Math.min(Math.max(current, 0), rows.length - 1);
  body.replaceChildren(
    ...rows.map((row, position) => {
      // One row takes the Tab key; the arrow keys move between rows.
      const line = element(
        "tr",
        { tabindex: position === keep ? "0" : "-1", title: row.tip, "aria-label": row.reg.trim() + " " + row.name + ", " + row.hex },
        element("td", { text: row.reg }),
        element("td", { text: row.hex }),
        element("td", { text: row.binary }),
        element("td", { class: "number", text: row.decimal.trim() }),
        element("td", { text: row.name }),
      );
      line.addEventListener("dblclick", () => openRegister(row));
      line.addEventListener("focus", () => ($("help").textContent = row.tip));
      line.addEventListener("keydown", (event) => {
        if (event.key === "Enter") openRegister(row);
        else if (event.key === "ArrowDown" && line.nextSibling) moveRow(line, line.nextSibling);
        else if (event.key === "ArrowUp" && line.previousSibling) moveRow(line, line.previousSibling);
        else return;
        event.preventDefault();
      });
      return line;
    }),
  );
  if (focused >= 0 && body.children[keep]) body.children[keep].focus();
}

function moveRow(from, to) {
  from.tabIndex = -1;
  to.tabIndex = 0;
  to.focus();
}

function renderDiagnostics(checks, note = "") {
  const list = $("diagnostics");
  const items = [
    ...(note ? [element("li", { class: "page-note", text: note })] : []),
    ...checks.errors.map((line) => element("li", { class: "error" }, element("span", { class: "tag", text: "Error: " }), line)),
    ...checks.warnings.map((line) => element("li", { class: "warning" }, element("span", { class: "tag", text: "Warning: " }), line)),
  ];
  if (items.length === 0) items.push(element("li", { class: "none", text: "No errors or warnings." }));
  list.replaceChildren(...items);
}

function showCurrent() {
  const name = state.image ? state.imageName : "Starting configuration";
  $("current").textContent = name + (state.unsaved ? " (unsaved edits)" : "");
  const hasFile = Boolean(state.image) && !state.readOnly;
  $("save").disabled = !hasFile;
  $("save-as-open").disabled = !hasFile;
  $("reload").disabled = !state.image;
  $("config-download").href = "/api/config-text?session=" + encodeURIComponent(state.session);
  updateExportLink();
}

// --- Changing it ------------------------------------------------------

async function edit(body, control) {
  try {
    const answer = await api("POST", "/api/edit", { session: state.session, ...body });
    noteOf(control, answer);
    if (answer.outcome !== "refused") state.unsaved = true;
    render(answer);
    showCurrent();
    return answer;
  } catch (error) {
    say(error.message, "error");
    return null;
  }
}

function noteOf(control, answer) {
  if (control === undefined) return;
  if (answer.note) state.notes[control] = { text: answer.note, refused: answer.outcome === "refused" };
  else delete state.notes[control];
  const box = $("note-" + control);
  if (box && !answer.note) box.textContent = "";
}

function onField(control, input) {
  delete input.dataset.typing;
  const row = rowOfControl(control);
  if (!row) return;
  edit({ key: row.key, value: input.value, control }, control);
}

// One click of an up-down: the row's step within its bounds, as the server
// gives them.
function step(control, by) {
  const row = rowOfControl(control);
  const setting = row && settingOf(row.key);
  const bounds = state.config && state.config.view.bounds[String(row ? row.first : 0)];
  if (!setting || !bounds) return;
  const next = Math.min(bounds.high, Math.max(bounds.low, setting.value + by * bounds.step));
  if (next !== setting.value) edit({ key: row.key, value: String(next), control }, control);
}

function rowOfControl(control) {
  for (const page of state.pages.pages) {
    for (const row of page.settings) if (control >= row.first && control <= (row.last || row.first)) return row;
  }
  return null;
}

async function onButton(control, input) {
  if (state.pages.platforms.some((p) => p.control === control)) {
    if (!input.checked) return;
    const answer = await call("/api/platform", { control });
    if (answer) render(answer);
    return;
  }
  const row = rowOfControl(control);
  if (!row) return;
  const value = input.type === "checkbox" ? (input.checked ? 1 : 0) : Number(input.value);
  await edit({ key: row.key, value, control }, control);
}

async function call(path, body) {
  try {
    const answer = await api("POST", path, { session: state.session, ...body });
    if (answer.outcome && answer.outcome !== "refused") state.unsaved = true;
    if (answer.note) say(answer.note, answer.outcome === "refused" ? "error" : "info");
    showCurrent();
    return answer;
  } catch (error) {
    say(error.message, "error");
    return null;
  }
}

async function onPanel(select) {
  if (select.value === "") return;
  const answer = await call("/api/panel", { item: Number(select.value) });
  if (answer) render(answer);
}

// --- The Modify Register dialog -------------------------------------------

let registerOpen = null;

function openRegister(row) {
  registerOpen = row;
  $("register-title").textContent = row.editor_title;
  $("register-name").textContent = row.name;
  $("register-breakdown").textContent = row.breakdown;
  const hex = state.config.view.register_editor_hex;
  document.querySelector('input[name="register-base"][value="' + (hex ? "hex" : "decimal") + '"]').checked = true;
  registerBaseShown = hex;
  $("register-value").maxLength = hex ? 8 : 10;
  $("register-value").value = row.editor_text;
  $("register-error").textContent = "";
  $("register-dialog").showModal();
  $("register-value").select();
}

let registerBaseShown = true;

// The base switched: the text read in the base it was typed in, written in
// the new one; a text that does not read stays as it is.
function switchRegisterBase() {
  const hex = registerBase() === "hex";
  if (hex === registerBaseShown) return;
  const field = $("register-value");
  const text = field.value.trim();
  const valid = registerBaseShown ? /^[0-9a-fA-F]*$/.test(text) : /^[0-9]*$/.test(text);
  if (valid) {
    const value = text === "" ? 0 : parseInt(text, registerBaseShown ? 16 : 10);
    field.value = hex ? value.toString(16).toUpperCase().padStart(8, "0") : String(value);
  }
  registerBaseShown = hex;
  field.maxLength = hex ? 8 : 10;
}

function registerBase() {
  return document.querySelector('input[name="register-base"]:checked').value;
}

async function submitRegister(event) {
  event.preventDefault();
  try {
    const answer = await api("POST", "/api/register", {
      session: state.session,
      register: registerOpen.index,
      text: $("register-value").value,
      hex: registerBase() === "hex",
      opening: registerOpen.value,
    });
    if (answer.outcome === "taken") state.unsaved = true;
    render(answer);
    showCurrent();
    $("register-dialog").close();
  } catch (error) {
    $("register-error").textContent = error.message;
    $("register-value").focus();
  }
}

// --- Images, opening and saving ---------------------------------------------

function sizeText(bytes) {
  return bytes.toLocaleString("en-US") + " bytes";
}

async function loadImages() {
  const list = await api("GET", "/api/images");
  state.readOnly = list.read_only;
  state.images = list.images;
  if (state.readOnly) $("images-note").textContent = "Read-only: nothing is saved.";
  const body = $("images").querySelector("tbody");
  body.replaceChildren();
  for (const image of list.images) {
    const open = element("button", { type: "button", class: "link", text: image.name });
    open.addEventListener("click", () => openImage(image.id));
    body.append(element("tr", { id: "image-" + image.id }, element("td", {}, open), element("td", { text: "..." }), element("td"), element("td"), element("td", { text: "reading" })));
  }
  fillDiffChoices();
  fillConfigureChoices();
  // Each image's details one after the other, so that the list shows at once.
  for (const image of list.images) {
    try {
      const answer = await api("GET", "/api/image?id=" + encodeURIComponent(image.id));
      const details = answer.image;
      const cells = $("image-" + image.id).children;
      cells[1].textContent = details.format || "-";
      cells[2].textContent = details.byte_order || "-";
      cells[3].textContent = sizeText(details.size);
      cells[4].textContent = details.found ? "found" : details.reason;
      cells[4].className = details.found ? "found" : "missing";
    } catch (error) {
      $("image-" + image.id).children[4].textContent = error.message;
    }
  }
}

function fillConfigureChoices() {
  const box = $("configure-files");
  box.replaceChildren(
    box.querySelector("legend"),
    ...state.images.map((image) =>
      element("label", { class: "file-choice" }, element("input", { type: "checkbox", value: image.id }), " " + image.name),
    ),
  );
  $("configure-button").disabled = state.readOnly;
}

async function configureMany() {
  const images = [...document.querySelectorAll("#configure-files input:checked")].map((input) => input.value);
  try {
    const answer = await api("POST", "/api/configure", { session: state.session, images, preserve: $("configure-preserve").checked });
    $("configure-summary").textContent = answer.summary;
    const failed = answer.results.filter((result) => !result.configured);
    say(failed.length === 0 ? "Every selected file was configured." : failed.map((result) => result.error).join(" "), failed.length ? "error" : "info");
  } catch (error) {
    say(error.message, "error");
  }
}

function fillDiffChoices() {
  const select = $("diff-against");
  const options = [element("option", { value: "disk", text: "the file on disk" })];
  for (const image of state.images) options.push(element("option", { value: image.id, text: image.name }));
  select.replaceChildren(...options);
}

async function openImage(id) {
  if (state.unsaved && !window.confirm("Discard the unsaved edits of " + (state.imageName || "the starting configuration") + "?")) return;
  try {
    const answer = await api("POST", "/api/open", id === null ? {} : { image: id });
    state.session = answer.session;
    state.image = answer.image;
    state.imageName = id === null ? "" : state.images.find((image) => image.id === id).name;
    state.unsaved = false;
    state.notes = {};
    for (const note of document.querySelectorAll(".note")) note.textContent = "";
    render(answer);
    showCurrent();
    say(id === null ? "" : "Opened " + state.imageName + ".");
  } catch (error) {
    say(error.message, "error");
  }
}

async function save() {
  try {
    const answer = await api("POST", "/api/save", { session: state.session });
    state.unsaved = false;
    showCurrent();
    say(answer.saved.trim());
  } catch (error) {
    if (error.status === 409) {
      say(error.message + " Reload it, or compare the edits with it below.", "error");
      $("diff-against").value = "disk";
    } else {
      say(error.message, "error");
    }
  }
}

async function saveAs(event) {
  event.preventDefault();
  try {
    const answer = await api("POST", "/api/save-as", { session: state.session, name: $("save-as-name").value });
    $("save-as").hidden = true;
    say(answer.saved.trim());
    await loadImages();
  } catch (error) {
    say(error.message, "error");
  }
}

// --- Export, difference, text configurations ------------------------------

function exportQuery() {
  const mode = $("export-mode").value || "0";
  return "session=" + encodeURIComponent(state.session) + "&kind=" + $("export-kind").value + "&eol=" + $("export-eol").value + "&mode=" + encodeURIComponent(mode);
}

function updateExportLink() {
  const kind = state.pages.export_kinds.find((k) => k.name === $("export-kind").value);
  $("export-mode").disabled = !(kind && kind.modes);
  $("export-download").href = "/api/export?" + exportQuery();
}

async function previewExport() {
  try {
    const text = await api("GET", "/api/export?" + exportQuery());
    $("export-preview").textContent = text;
  } catch (error) {
    $("export-preview").textContent = error.message;
  }
}

function showDiff(answer, beforeName) {
  const rows = answer.differences;
  $("diff-before").textContent = beforeName;
  $("diff-summary").textContent = rows.length === 0 ? "No difference from " + answer.against + "." : rows.length + " differences from " + answer.against + ":";
  const table = $("diff-table");
  table.hidden = rows.length === 0;
  table.querySelector("tbody").replaceChildren(
    ...rows.map((row) => element("tr", {}, element("td", { text: row.key }), element("td", { text: row.name }), element("td", { text: row.before }), element("td", { text: row.after }))),
  );
}

async function compare(against, beforeName) {
  try {
    showDiff(await api("POST", "/api/diff", { session: state.session, against }), beforeName);
  } catch (error) {
    $("diff-summary").textContent = error.message;
    $("diff-table").hidden = true;
  }
}

function readFile(input, done) {
  const file = input.files[0];
  input.value = "";
  if (!file) return;
  if (file.size > 1048576) {
    say(file.name + ": a text configuration is at most 1 MiB", "error");
    return;
  }
  const reader = new FileReader();
  reader.addEventListener("load", () => done(file.name, String(reader.result)));
  reader.readAsText(file);
}

// --- Start ------------------------------------------------------------------

async function start() {
  try {
    [state.pages, state.templates] = await Promise.all([api("GET", "/api/pages"), api("GET", "/templates.json")]);
  } catch (error) {
    say(error.message, "error");
    return;
  }
  buildTabs();
  showTab(0);
  $("export-kind").replaceChildren(...state.pages.export_kinds.map((kind) => element("option", { value: kind.name, text: kind.title })));
  $("export-mode").max = String(state.pages.wince_mode_max);
  try {
    const panels = await api("GET", "/api/panels");
    const select = document.querySelector('select[data-control="' + state.pages.panel_list + '"]');
    if (select) select.replaceChildren(element("option", { value: "", text: "" }), ...panels.items.map((item, i) => element("option", { value: String(i), text: item })));
  } catch (error) {
    say(error.message, "error");
  }
  await openImage(null);
  $("save").addEventListener("click", save);
  $("save-as-open").addEventListener("click", () => {
    $("save-as").hidden = false;
    $("save-as-name").focus();
  });
  $("save-as-cancel").addEventListener("click", () => ($("save-as").hidden = true));
  $("save-as").addEventListener("submit", saveAs);
  $("reload").addEventListener("click", () => {
    state.unsaved = false;
    openImage(state.image);
  });
  $("register-form").addEventListener("submit", submitRegister);
  for (const input of document.querySelectorAll('input[name="register-base"]')) input.addEventListener("change", switchRegisterBase);
  $("register-cancel").addEventListener("click", () => $("register-dialog").close());
  for (const id of ["export-kind", "export-eol", "export-mode"]) $(id).addEventListener("change", updateExportLink);
  $("export-preview-button").addEventListener("click", previewExport);
  $("configure-button").addEventListener("click", configureMany);
  $("diff-button").addEventListener("click", () => {
    const against = $("diff-against").value;
    compare(against, against === "disk" ? "On disk" : $("diff-against").selectedOptions[0].textContent);
  });
  $("diff-upload").addEventListener("change", () => readFile($("diff-upload"), (name, text) => compare({ name, text }, name)));
  $("config-upload").addEventListener("change", () =>
    readFile($("config-upload"), async (name, text) => {
      const answer = await call("/api/config-text", { name, text });
      if (answer) {
        render(answer);
        say(name + " applied.");
      }
    }),
  );
  window.addEventListener("beforeunload", (event) => {
    if (!state.unsaved) return;
    event.preventDefault();
    event.returnValue = "";
  });
  updateExportLink();
  await loadImages();
}

start();
