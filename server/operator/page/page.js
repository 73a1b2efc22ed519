"use strict";
// The operator's page: four views over the status port's JSON. The live view asks for the
// game once a second while it is shown; the others load when they are opened (the review
// every few seconds while it is shown). Every change is a form with the session's form token,
// sent with fetch so that the page stays where it is and says what happened.

const CATEGORIES = { MOV: "Movies", GEO: "Geography", HIS: "History", SPO: "Sports", BUS: "Business", "": "none" };
const VIEWS = ["live", "review", "bank", "hall"];
let session = { operator: false, formToken: "", mayRead: true };
let current = "";
let timer = 0;
let bank = null;  // the last figures, for the filters
let selected = 0;  // the question picked in the plot

// An element with attributes and children (texts or elements); text never becomes markup.
function el(tag, attributes, ...children) {
  const element = tag.startsWith("svg:")
    ? document.createElementNS("http://www.w3.org/2000/svg", tag.slice(4))
    : document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {}))
    if (value !== undefined && value !== null && value !== false) element.setAttribute(name, value);
  for (const child of children)
    if (child !== undefined && child !== null) element.append(child);
  return element;
}

function fill(tbody, rows) {
  tbody.replaceChildren(...rows);
}

function notice(text, refused) {
  const line = document.getElementById("notice");
  line.textContent = text;
  line.classList.toggle("refused", !!refused);
  line.hidden = !text;
}

function percent(part, whole) {
  return whole ? Math.round(100 * part / whole) + " %" : "–";
}

async function getJson(path) {
  const response = await fetch(path, { credentials: "same-origin", cache: "no-store" });
  let body = {};
  try { body = await response.json(); } catch (error) { body = { error: response.statusText }; }
  return { ok: response.ok, status: response.status, body };
}

// A form that changes something: its fields, the session's form token among them.
function changeForm(action, fields, ...controls) {
  const form = el("form", { method: "post", action, class: "change" });
  for (const [name, value] of Object.entries(fields))
    form.append(el("input", { type: "hidden", name, value }));
  form.append(el("input", { type: "hidden", name: "form_token", value: session.formToken }), ...controls);
  return form;
}

function showSession() {
  document.getElementById("login").hidden = session.operator;
  document.getElementById("logout").hidden = !session.operator;
  for (const input of document.querySelectorAll("input[name=form_token]"))
    input.value = session.formToken;
}

async function loadSession() {
  const answer = await getJson("/api/session");
  if (answer.ok) session = answer.body;
  showSession();
}

// Views

function show() {
  const view = VIEWS.includes(location.hash.slice(1)) ? location.hash.slice(1) : "live";
  current = view;
  for (const name of VIEWS) {
    document.getElementById(name).hidden = name !== view;
    document.getElementById("tab-" + name).classList.toggle("current", name === view);
  }
  clearTimeout(timer);
  refresh();
}

async function refresh() {
  const view = current;
  const loaders = { live: loadLive, review: loadReview, bank: loadBank, hall: loadHall };
  const every = { live: 1000, review: 5000 };
  try {
    await loaders[view]();
  } catch (error) {
    notice("The server does not answer: " + error.message, true);
  }
  if (every[view] && view === current && !document.hidden) timer = setTimeout(refresh, every[view]);
}

// Reads one view's data; on a refusal, says so in the view's status line.
async function read(path, status) {
  const answer = await getJson(path);
  if (!answer.ok) {
    const why = answer.body.error || "Refused (" + answer.status + ")";
    if (status) document.getElementById(status).textContent = why;
    else notice(why, true);
    return null;
  }
  return answer.body;
}

async function loadLive() {
  const live = await read("/api/live", "live-status");
  if (!live) return;
  const question = live.question;
  let status = "No game yet: one starts when a player logs in.";
  if (live.playing && question) status = "Game " + live.game + " is being played.";
  else if (live.playing) status = "Game " + live.game + " is starting.";
  else if (live.lastWinner) status = "Between games.";
  document.getElementById("live-status").textContent = status;

  const card = document.getElementById("live-question");
  card.hidden = !question;
  if (question) {
    document.getElementById("live-number").textContent =
      "Question " + question.number + (live.questions ? " of " + live.questions : "");
    document.getElementById("live-category").textContent = CATEGORIES[question.category] || question.category;
    document.getElementById("live-left").textContent =
      question.open ? Math.ceil(question.secondsLeft) + " s left" : "settled";
    document.getElementById("live-text").textContent = question.text;
    fill(document.getElementById("live-answers"), question.answers.map((answer, i) =>
      el("li", { class: i + 1 === question.correct ? "right" : null }, answer)));
  }
  document.title = question ? "Q" + question.number + " · game " + live.game + " · Vantix" : "Vantix operator";

  document.getElementById("live-online").textContent = live.playersOnline;
  const nodes = document.getElementById("live-nodes");
  const cluster = live.nodes.length > 1 || (live.nodes.length === 1 && live.nodes[0].node !== "");
  nodes.hidden = !cluster;
  fill(nodes.tBodies[0], live.nodes.map(node =>
    el("tr", {}, el("td", {}, node.node), el("td", { class: "number" }, String(node.players)))));

  fill(document.getElementById("live-top").tBodies[0], live.topTen.map((row, i) =>
    el("tr", {}, el("td", { class: "number" }, String(i + 1)), el("td", {}, row.name),
      el("td", { class: "number" }, String(row.score)),
      el("td", { class: "number" }, row.totalTime.toFixed(1) + " s"))));
  const winner = live.lastWinner;
  document.getElementById("live-winner").textContent =
    winner ? "Game " + winner.game + " was won by " + winner.name + " with " + winner.score + "." : "";
}

async function loadReview() {
  const review = await read("/api/review", "review-status");
  if (!review) return;
  const pending = review.pending;
  document.getElementById("pending-count").textContent = pending.length ? String(pending.length) : "";
  document.getElementById("review-status").textContent = pending.length
    ? pending.length + (pending.length === 1 ? " question waits" : " questions wait") + " for review."
    : "No question waits for review.";
  // The categories chosen already stay chosen as the list comes again.
  const chosen = {};
  for (const item of document.querySelectorAll("#review-list .review-item"))
    chosen[item.dataset.id] = item.querySelector("select").value;
  document.getElementById("review-list").replaceChildren(...pending.map(question => {
    const category = el("select", { name: "category", "aria-label": "category" },
      ...Object.entries(CATEGORIES).map(([code, name]) => el("option", { value: code }, name)));
    category.value = chosen[question.id] || "";
    const valid = question.correct >= 1 && question.correct <= 5;
    return el("article", { class: "card review-item", "data-id": question.id },
      el("p", { class: "meta" }, "#" + question.id + " from " + question.submittedBy + " at " + question.submittedAt),
      el("h2", {}, question.question),
      el("ol", { class: "answers" }, ...question.answers.map((answer, i) =>
        el("li", { class: i + 1 === question.correct ? "right" : null }, answer || "(none given)"))),
      valid ? null : el("p", { class: "meta" }, "The right answer was given as " + question.correct + ": reject it."),
      changeForm("/api/review/approve", { id: question.id }, category,
        el("button", { type: "submit", class: "approve" }, "Approve")),
      changeForm("/api/review/reject", { id: question.id }, el("button", { type: "submit", class: "reject" }, "Reject")));
  }));
}

async function loadBank() {
  const figures = await read("/api/bank", null);
  if (!figures) return;
  bank = figures;
  const order = Object.keys(CATEGORIES);
  figures.categories.sort((a, b) => order.indexOf(a.category) - order.indexOf(b.category));
  fill(document.getElementById("bank-categories").tBodies[0], figures.categories.map(category =>
    el("tr", {}, el("td", {}, CATEGORIES[category.category] || category.category),
      ...[category.questions, category.retired, category.asked, category.answered].map(n =>
        el("td", { class: "number" }, String(n))),
      el("td", { class: "number" }, percent(category.right, category.answered)))));
  plot();
  listQuestions();
}

// The share right of each answered question, a column per category.
function plot() {
  const svg = document.getElementById("bank-plot");
  const width = 760, height = 260, left = 48, right = 12, top = 12, bottom = 34;
  const plotHeight = height - top - bottom;
  const codes = Object.keys(CATEGORIES).filter(code =>
    code !== "" || bank.questions.some(q => q.category === "" && q.answered > 0));
  const column = (width - left - right) / codes.length;
  const y = share => top + (1 - share) * plotHeight;
  const parts = [];
  for (const [share, label] of [[0, "0 %"], [0.2, "20 %"], [0.4, "40 %"], [0.7, "70 %"], [1, "100 %"]]) {
    parts.push(el("svg:line", { x1: left, x2: width - right, y1: y(share), y2: y(share),
      class: share === 0.2 ? "guess" : "grid" }));
    parts.push(el("svg:text", { x: left - 6, y: y(share) + 4, "text-anchor": "end" }, label));
  }
  codes.forEach((code, i) => parts.push(el("svg:text", { x: left + (i + 0.5) * column, y: height - 10,
    "text-anchor": "middle" }, CATEGORIES[code])));
  for (const question of bank.questions) {
    if (!question.answered || question.retired) continue;
    const share = question.right / question.answered;
    const spread = ((question.id * 2654435761) % 1000) / 1000 - 0.5;  // the same place every time
    const x = left + (codes.indexOf(question.category) + 0.5 + 0.7 * spread) * column;
    const band = share < 0.4 ? "hard" : share >= 0.7 ? "easy" : "medium";
    const dot = el("svg:circle", { cx: x.toFixed(1), cy: y(share).toFixed(1),
      r: (2.5 + Math.min(6, 2 * Math.log10(question.answered + 1))).toFixed(1),
      class: band + (question.id === selected ? " selected" : ""), "data-id": question.id },
    el("svg:title", {}, "#" + question.id + " " + question.question + " (" + percent(question.right, question.answered) +
      " of " + question.answered + ")"));
    dot.addEventListener("click", () => pick(question.id));
    parts.push(dot);
  }
  svg.replaceChildren(...parts);
}

function pick(id) {
  selected = id;
  const filter = document.getElementById("bank-filter");
  const question = bank.questions.find(q => q.id === id);
  if (question && filter.value !== "*" && filter.value !== question.category) filter.value = "*";
  plot();
  listQuestions();
  const row = document.querySelector("#bank-questions tr[data-id='" + id + "']");
  if (row) row.scrollIntoView({ block: "center" });
}

// The bank's questions, the lowest share right first, those nobody answered last.
function listQuestions() {
  const category = document.getElementById("bank-filter").value;
  const answeredOnly = document.getElementById("bank-answered").checked;
  const share = q => q.answered ? q.right / q.answered : 2;
  const questions = bank.questions
    .filter(q => (category === "*" || q.category === category) && (!answeredOnly || q.answered > 0 || q.id === selected))
    .sort((a, b) => share(a) - share(b) || a.id - b.id);
  fill(document.getElementById("bank-questions").tBodies[0], questions.map(q =>
    el("tr", { "data-id": q.id, class: [q.retired ? "retired" : "", q.id === selected ? "selected" : ""].join(" ").trim() },
      el("td", { class: "number" }, String(q.id)),
      el("td", {}, q.category || "–"),
      el("td", {}, q.question),
      el("td", { class: "number" }, String(q.timesAsked)),
      el("td", { class: "number" }, String(q.answered)),
      el("td", { class: "number" }, percent(q.right, q.answered)),
      el("td", {}, q.retired ? "retired"
        : changeForm("/api/bank/retire", { id: q.id }, el("button", { type: "submit", class: "retire" }, "Retire"))))));
}

async function loadHall() {
  const hall = await read("/api/hall", null);
  if (!hall) return;
  const rows = (list, withDate) => list.map((row, i) =>
    el("tr", {}, el("td", { class: "number" }, String(i + 1)), el("td", {}, row.name),
      el("td", { class: "number" }, String(row.score)), withDate ? el("td", {}, row.date) : null));
  fill(document.getElementById("hall-today").tBodies[0], rows(hall.today, false));
  fill(document.getElementById("hall-days").tBodies[0], rows(hall.lastDays, true));
}

// Forms: the login, and every change.
document.addEventListener("submit", async event => {
  const form = event.target;
  event.preventDefault();
  const body = new URLSearchParams(new FormData(form));
  let answer;
  try {
    const response = await fetch(form.getAttribute("action"), { method: "POST", body, credentials: "same-origin" });
    let said = {};
    try { said = await response.json(); } catch (error) { said = { error: response.statusText }; }
    answer = { ok: response.ok, status: response.status, body: said };
  } catch (error) {
    notice("The server does not answer: " + error.message, true);
    return;
  }
  if (form.id === "login") {
    if (answer.ok) {
      session = answer.body;
      form.reset();
      notice("Logged in as the operator.");
    } else {
      notice("Not logged in: " + answer.body.error, true);
    }
    showSession();
  } else if (form.id === "logout") {
    await loadSession();
    notice(answer.ok ? "Logged out." : "Refused: " + answer.body.error, !answer.ok);
  } else {
    notice(answer.ok ? "Done: " + answer.body.done : "Refused: " + answer.body.error, !answer.ok);
  }
  clearTimeout(timer);
  refresh();
});

document.getElementById("bank-filter").addEventListener("change", listQuestions);
document.getElementById("bank-answered").addEventListener("change", listQuestions);
window.addEventListener("hashchange", () => {
  notice("");
  show();
});
document.addEventListener("visibilitychange", () => {
  if (!document.hidden) show();
});
loadSession().then(show);
read("/api/review", null).then(review => {
  if (review) document.getElementById("pending-count").textContent = review.pending.length ? String(review.pending.length) : "";
});
