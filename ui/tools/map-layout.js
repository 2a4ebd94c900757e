// map-layout.js: the Crawl Map's two layouts, drawing nothing: the organic
// layout (a radial tree, then relaxed frame by frame by a bounded force
// simulation) and the depth rings (each level on its ring, the pages no
// link reaches in a band outside). Adds `layout` and `relax` to `ZeltoMap`.
(function() {
'use strict';

const M = window.ZeltoMap;
if (!M) return;
const {isHub, radiusOf} = M;

const FRAME_MS = 10;
const CELL = 26;
const GOLDEN = Math.PI * (3 - Math.sqrt(5));
// The organic layout: the space between a branch's leaves and its parent's,
// the widest cone a node's branches spread in (facing away from its
// parent), and the angle each branch adds to it.
const BRANCH_GAP = 26;
const CONE = 1.3 * Math.PI;
const BRANCH_ANGLE = 0.8;

// The radial tree of the organic layout: a node's leaves sit in a small
// cloud around it; each branch child sits just past that cloud and its own,
// within a cone facing away from the node's parent (the root's children all
// around it), the cone shared by the square root of each branch's size.
// The relaxation then pushes apart what overlaps.
function organic(m, size) {
  const n = m.nodes.length;
  const cloud = new Array(n).fill(0), count = new Array(n).fill(1);
  const parts = (i) => {
    const kids = m.nodes[i].children;
    return [
      kids.filter((c) => !m.nodes[c].children.length),
      kids.filter((c) => m.nodes[c].children.length)
    ];
  };
  const spacingOf = (i) => (isHub(m, i) ? 11 : 7);
  for (let at = m.order.length - 1; at >= 0; at--) {
    const i = m.order[at];
    const [leaves] = parts(i);
    cloud[i] = leaves.length ? spacingOf(i) * Math.sqrt(leaves.length) + 7 : 7;
    for (const c of m.nodes[i].children) count[i] += count[c];
  }
  const pos = new Array(n).fill(null).map(() => [0, 0]);
  const facing = new Array(n).fill(-Math.PI / 2);
  for (const i of m.order) {
    const [leaves, branches] = parts(i);
    const spacing = spacingOf(i);
    leaves.forEach((c, k) => {
      const d = spacing * Math.sqrt(k + 1), a = facing[i] + k * GOLDEN;
      pos[c] = [pos[i][0] + d * Math.cos(a), pos[i][1] + d * Math.sin(a)];
      facing[c] = a;
    });
    if (!branches.length) continue;
    const whole = i === m.root;
    const cone = whole ? 2 * Math.PI : Math.min(CONE, BRANCH_ANGLE * branches.length);
    const weights = branches.map((c) => Math.sqrt(count[c]));
    const total = weights.reduce((sum, w) => sum + w, 0);
    let a = whole ? facing[i] : facing[i] - cone / 2;
    branches.forEach((c, k) => {
      const share = (cone * weights[k]) / total;
      const mid = a + share / 2;
      const d = cloud[i] + cloud[c] + BRANCH_GAP;
      pos[c] = [pos[i][0] + d * Math.cos(mid), pos[i][1] + d * Math.sin(mid)];
      facing[c] = mid;
      a += share;
    });
  }
  const rest = m.nodes.map(
      (x, i) =>
          (x.parent >= 0 ? Math.hypot(pos[i][0] - pos[x.parent][0], pos[i][1] - pos[x.parent][1]) :
                           0));
  return {
    pos,
    vel: pos.map(() => [0, 0]),
    rest,
    alpha: n > 1 ? 1 : 0,
    radius: (i) => radiusOf(m, i, size)
  };
}

// One step of the relaxation, at most FRAME_MS of work; gives the new alpha.
function relax(m, L, size) {
  const started = performance.now();
  const n = m.nodes.length;
  const rad = (i) => radiusOf(m, i, size);
  const cells = new Map();
  for (let i = 0; i < n; i++) {
    const key = Math.floor(L.pos[i][0] / CELL) * 100003 + Math.floor(L.pos[i][1] / CELL);
    if (!cells.has(key)) cells.set(key, []);
    cells.get(key).push(i);
  }
  const a = L.alpha;
  for (let i = 0; i < n; i++) {
    if (performance.now() - started > FRAME_MS) break;
    const cx = Math.floor(L.pos[i][0] / CELL), cy = Math.floor(L.pos[i][1] / CELL);
    for (let dx = -1; dx <= 1; dx++) {
      for (let dy = -1; dy <= 1; dy++) {
        for (const j of cells.get((cx + dx) * 100003 + cy + dy) || []) {
          if (j <= i) continue;
          let ox = L.pos[j][0] - L.pos[i][0], oy = L.pos[j][1] - L.pos[i][1];
          const lim = rad(i) + rad(j) + 4;
          let d2 = ox * ox + oy * oy;
          if (d2 >= 2.2 * lim * lim) continue;
          if (d2 < 0.01) {
            ox = (i % 7) - 2.9;
            oy = (j % 5) - 1.9;
            d2 = ox * ox + oy * oy;
          }
          const d = Math.sqrt(d2);
          const push = (1.48 * lim - d) / d * 0.22 * a;
          if (push <= 0) continue;
          L.vel[i][0] -= ox * push;
          L.vel[i][1] -= oy * push;
          L.vel[j][0] += ox * push;
          L.vel[j][1] += oy * push;
        }
      }
    }
  }
  for (let i = 0; i < n; i++) {
    const p = m.nodes[i].parent;
    if (i === m.root || p < 0) continue;
    const ox = L.pos[i][0] - L.pos[p][0], oy = L.pos[i][1] - L.pos[p][1];
    const d = Math.hypot(ox, oy) || 0.01;
    const target =
        Math.max(10 + rad(i) + rad(p), L.rest[i] * (m.nodes[i].children.length ? 0.95 : 0.92));
    const f = (d - target) / d * 0.08 * a;
    L.vel[i][0] -= ox * f;
    L.vel[i][1] -= oy * f;
    L.vel[p][0] += ox * f * 0.35;
    L.vel[p][1] += oy * f * 0.35;
  }
  for (let i = 0; i < n; i++) {
    if (i === m.root) {
      L.vel[i] = [0, 0];
      continue;
    }
    L.vel[i][0] *= 0.62;
    L.vel[i][1] *= 0.62;
    L.pos[i][0] += Math.max(-30, Math.min(30, L.vel[i][0]));
    L.pos[i][1] += Math.max(-30, Math.min(30, L.vel[i][1]));
  }
  return a * 0.975;
}

function rings(m) {
  const n = m.nodes.length;
  const detached = new Array(n).fill(false);
  for (const i of m.order) {
    const p = m.nodes[i].parent;
    detached[i] = isHub(m, i) || m.orphan(i) || (p >= 0 && detached[p]);
  }
  const weight = new Array(n).fill(1);
  for (let at = m.order.length - 1; at >= 0; at--) {
    const i = m.order[at];
    const kids = m.nodes[i].children.filter((c) => !detached[c]);
    if (kids.length) weight[i] = kids.reduce((s, c) => s + weight[c], 0);
  }
  let deepest = 1;
  for (let i = 0; i < n; i++)
    if (!detached[i]) deepest = Math.max(deepest, m.level[i]);
  const orphans = m.nodes.filter((x, i) => m.orphan(i)).length;
  const spacing = Math.max(
      90, weight[m.root] * 11 / (2 * Math.PI * Math.min(2, deepest)),
      orphans * 12 / (2 * Math.PI * (deepest + 1.4)));
  const pos = new Array(n).fill(null).map(() => [0, 0]);
  const sector = new Array(n).fill(null);
  if (m.root >= 0) sector[m.root] = [0, 2 * Math.PI];
  for (const i of m.order) {
    if (detached[i] || !sector[i]) continue;
    const [a0, a1] = sector[i];
    const kids = m.nodes[i].children.filter((c) => !detached[c]);
    const total = kids.reduce((s, c) => s + weight[c], 0) || 1;
    let a = a0;
    for (const c of kids) {
      const w = (a1 - a0) * weight[c] / total;
      sector[c] = [a, a + w];
      a += w;
    }
    if (i !== m.root) {
      const mid = (a0 + a1) / 2 - Math.PI / 2, rr = m.level[i] * spacing;
      pos[i] = [rr * Math.cos(mid), rr * Math.sin(mid)];
    }
  }
  const band = (deepest + 1.4) * spacing;
  let start = -Math.PI / 2;
  for (const h of Object.values(m.hubs)) {
    const mine = m.nodes[h].children;
    const arc = orphans ? 2 * Math.PI * mine.length / orphans : 0;
    const slots = Math.max(1, Math.floor(arc * band / 12));
    mine.forEach((c, k) => {
      const row = Math.floor(k / slots), col = k % slots;
      const inRow = Math.min(slots, mine.length - row * slots);
      const ang = start + arc * (col + 0.5) / inRow, rr = band + 12 * row;
      pos[c] = [rr * Math.cos(ang), rr * Math.sin(ang)];
    });
    const mid = start + arc / 2;
    pos[h] = [(band - 0.45 * spacing) * Math.cos(mid), (band - 0.45 * spacing) * Math.sin(mid)];
    start += arc;
  }
  for (const i of m.order) {
    const p = m.nodes[i].parent;
    if (!detached[i] || isHub(m, i) || m.orphan(i) || p < 0) continue;
    const sib = m.nodes[p].children;
    const d = Math.hypot(pos[p][0], pos[p][1]) + 22;
    const ang = Math.atan2(pos[p][1], pos[p][0]) + (sib.indexOf(i) - (sib.length - 1) / 2) * 9 / d;
    pos[i] = [d * Math.cos(ang), d * Math.sin(ang)];
  }
  return {pos, vel: null, rest: null, alpha: 0, spacing, deepest, band};
}

function layout(m, shape, size) { return shape === 'rings' ? rings(m) : organic(m, size); }

Object.assign(M, {layout, relax});
})();
