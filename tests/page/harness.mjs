// What the browser tests share: the real 62811cli serve started on a free
// port of 127.0.0.1 in a work folder of fixture copies, 62811cli itself,
// and the browsers found on PATH (never downloaded).
import { spawn, execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, rmSync, statSync } from "node:fs";
import path from "node:path";

export const CLI = process.env.QVD_CLI;
export const FIXTURES = process.env.QVD_FIXTURES;
export const IMAGES = ["hal-m68k.elf", "hal-i686.exe", "hal-palm.prc", "hal-m68k.s9"];
const START_LINE = /^62811cli: serving (http:\/\/127\.0\.0\.1:(\d+)\/\?token=[0-9a-f]{32,}) \(Ctrl\+C stops\)$/m;

// The first of names on PATH (or the file the variable names).
export function findProgram(variable, ...names) {
  if (process.env[variable]) return process.env[variable];
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(folder, name);
      try {
        if (statSync(candidate).isFile()) return candidate;
      } catch {}
    }
  }
  throw new Error("none of " + names.join(", ") + " on PATH (bash scripts/setup.sh installs it)");
}

// 62811cli with args in the work folder; its standard output.
export function cliIn(work) {
  return (...args) => execFileSync(CLI, args, { cwd: work });
}

// A fresh work folder with the fixture images and the server on it; the
// server's address with the token, and a stop function.
export async function startServer(work) {
  rmSync(work, { recursive: true, force: true });
  mkdirSync(path.join(work, "shots"), { recursive: true });
  for (const name of IMAGES) copyFileSync(path.join(FIXTURES, name), path.join(work, name));
  const server = spawn(CLI, ["serve", "--no-browser"], { cwd: work, stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error("no start line in 10 s: " + seen)), 10000);
    server.stdout.on("data", (data) => {
      seen += data;
      const match = START_LINE.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
  });
  return { url, stop: () => server.kill("SIGTERM") };
}
