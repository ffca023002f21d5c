// The official MCP SDK as an independent client of the stdio server (the test host, or the
// command-line tool's `mcp` when MCP_INTEROP_SERVER names the tool) and of the loopback HTTP
// API. The host, the tool and the expected texts come from the environment the `run` script sets.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { StreamableHTTPClientTransport, StreamableHTTPError } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const host = process.env.MCP_INTEROP_HOST;
const expected = JSON.parse(readFileSync(process.env.MCP_INTEROP_EXPECTED, "utf8"));
const server = process.env.MCP_INTEROP_SERVER
  ? { command: process.env.MCP_INTEROP_SERVER, args: ["mcp"], version: expected.buildVersion }
  : { command: host, args: ["stdio"], version: "interop" };
const scratch = mkdtempSync(join(tmpdir(), "morrowlake-mcp-interop-"));
const onFolder = join(scratch, "on");
const offFolder = join(scratch, "off");
const httpFolder = join(scratch, "http");

// The SDK hands its child only a few variables (HOME, PATH, …) and the `env` given here.
async function connect(folder) {
  const transport = new StdioClientTransport({
    command: server.command,
    args: server.args,
    env: { MORROWLAKE_HOME: folder },
    stderr: "pipe",
  });
  const client = new Client({ name: "morrowlake-interop", version: "1.0.0" });
  await client.connect(transport);
  return { client, transport };
}

function logRows(folder) {
  return execFileSync(host, ["log", folder], { encoding: "utf8" })
    .split("\n")
    .filter((line) => line.length > 0)
    .map((line) => JSON.parse(line));
}

before(() => {
  execFileSync(host, ["seed", onFolder, "on"]);
  execFileSync(host, ["seed", offFolder, "off"]);
  execFileSync(host, ["seed", httpFolder, "on"]);
});

after(() => rmSync(scratch, { recursive: true, force: true }));

test("a session over standard input and output", async (t) => {
  const { client, transport } = await connect(onFolder);
  const child = transport._process;

  await t.test("serverInfo and instructions", () => {
    const info = client.getServerVersion();
    assert.equal(info.name, "morrowlake");
    assert.equal(info.title, "Morrowlake");
    assert.equal(info.version, server.version);
    assert.equal(client.getInstructions(), expected.instructions);
    assert.deepEqual(client.getServerCapabilities().tools, { listChanged: false });
  });

  await t.test("thirteen tools in catalogue order", async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name), expected.tools);
  });

  await t.test("overview structuredContent equals its text",
    { skip: expected.dispatched.includes("morrowlake_overview") ? false : "the overview query is not built yet" },
    async () => {
      const result = await client.callTool({ name: "morrowlake_overview", arguments: {} });
      assert.equal(result.isError, false);
      assert.equal(result.structuredContent.schema_version, 2);
      assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
    });

  await t.test("the days list: structuredContent equals its text", async () => {
    const result = await client.callTool({
      name: "morrowlake_list_days",
      arguments: { from: "2025-03-01", to: "2025-03-31" },
    });
    assert.equal(result.isError, false);
    assert.equal(result.structuredContent.schema_version, 2);
    assert.equal(result.structuredContent.days.length, 3);
    assert.equal(result.content[0].type, "text");
    assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  });

  await t.test("a bad date is a tool error, not a protocol error", async () => {
    const result = await client.callTool({ name: "morrowlake_list_days", arguments: { from: "2025-13-45" } });
    assert.equal(result.isError, true);
    assert.equal(result.structuredContent.error.code, "bad_argument");
  });

  // The SDK sends whatever it is given; the server checks it against the tool's own schema.
  const wrongArguments = [
    ["morrowlake_places", { range: 7 }, "`range` must be text, got 7."],
    ["morrowlake_places", { explain: "yes" }, "`explain` must be true or false, got \"yes\"."],
    ["morrowlake_changes", { limit: "ten" }, "`limit` must be a whole number, got \"ten\"."],
    ["morrowlake_changes", { limit: 0 }, "`limit` must be from 1 to 1000, got 0."],
    ["morrowlake_changes", { limit: 1.9 }, "`limit` must be a whole number, got 1.9."],
    ["morrowlake_search", { q: "report", limit: "3" }, "`limit` must be a whole number, got \"3\"."],
    ["morrowlake_places", { from: "" }, "from must be a date as YYYY-MM-DD, got “”."],
    ["morrowlake_places", { to: "" }, "to must be a date as YYYY-MM-DD, got “”."],
    ["morrowlake_list_days", { limit: 401 }, "`limit` must be from 1 to 400, got 401."],
    ["morrowlake_day_lanes", { date: 20250101 }, "`date` must be text, got 20250101."],
    ["morrowlake_list_days", { foo: 1 }, "`foo` is not an argument of morrowlake_list_days; it takes from, limit, to."],
  ];
  await t.test("a wrong type, bound or member is a tool error naming the member", async () => {
    for (const [name, args, message] of wrongArguments) {
      const result = await client.callTool({ name, arguments: args });
      assert.equal(result.isError, true, `${name} ${JSON.stringify(args)}`);
      assert.deepEqual(result.structuredContent.error, { code: "bad_argument", message });
    }
  });

  await t.test("a huge argument gives a small refusal", async () => {
    const result = await client.callTool({ name: "morrowlake_places", arguments: { range: "x".repeat(500000) } });
    assert.equal(result.isError, true);
    assert.ok(JSON.stringify(result).length < 2000);
  });

  await t.test("an unknown tool is McpError -32602", async () => {
    await assert.rejects(client.callTool({ name: "morrowlake_nope", arguments: {} }), (error) => {
      assert.ok(error instanceof McpError);
      assert.equal(error.code, -32602);
      assert.match(error.message, /Unknown tool “morrowlake_nope”\. Call tools\/list for the 13 Morrowlake tools\./);
      return true;
    });
  });

  await t.test("ping", async () => {
    assert.deepEqual(await client.ping(), {});
  });

  await t.test("nine calls at once all come back", async () => {
    const calls = [];
    for (let i = 1; i <= 9; i++) {
      calls.push(client.callTool({
        name: "morrowlake_list_days",
        arguments: { from: "2025-03-01", to: "2025-03-31", limit: (i % 3) + 1 },
      }));
    }
    const results = await Promise.all(calls);
    results.forEach((result, index) => {
      assert.equal(result.isError, false);
      assert.equal(result.structuredContent.days.length, (((index + 1) % 3) + 1));
    });
  });

  await t.test("closing standard input ends the host with status 0", async () => {
    const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
    await client.close();
    assert.deepEqual(await exited, { code: 0, signal: null });
  });

  await t.test("every tool call left a row with client mcp", () => {
    const rows = logRows(onFolder);
    const calls = rows.filter((row) => row.client === "mcp");
    assert.equal(calls.length, rows.length);
    // overview (when built), days, bad date, the refused arguments, the huge one, nine at once;
    // the unknown tool logs nothing
    const expectedCalls = 12 + wrongArguments.length + (expected.dispatched.includes("morrowlake_overview") ? 1 : 0);
    assert.equal(calls.length, expectedCalls);
    const badDate = calls.find((row) => row.detail === "from=2025-13-45");
    assert.ok(badDate);
    assert.equal(badDate.action, "morrowlake_list_days");
    assert.equal(badDate.rows, undefined);
    assert.ok(calls.some((row) => row.detail === "from=2025-03-01 limit=2 to=2025-03-31" && row.rows === 2));
  });
});

test("with access off every tool answers access_disabled", async () => {
  const { client } = await connect(offFolder);
  try {
    assert.ok(client.getInstructions().startsWith(expected.accessOffParagraph));
    const result = await client.callTool({ name: "morrowlake_list_days", arguments: {} });
    assert.equal(result.isError, true);
    assert.equal(result.structuredContent.error.code, "access_disabled");
  } finally {
    await client.close();
  }
  const rows = logRows(offFolder);
  assert.equal(rows.length, 1);
  assert.equal(rows[0].client, "mcp");
  assert.equal(rows[0].rows, undefined);
});

// The same handler behind the loopback HTTP API: the host runs the server on a port of the
// system's choice and prints it.
const httpToken = "interop-token-5d1f0c3a9b7e4d2c8a6f1e0b3c5d7a9f8e6b4c2";

async function startHTTPHost(folder) {
  const child = spawn(host, ["http"], {
    env: { ...process.env, MORROWLAKE_HOME: folder, MORROWLAKE_INTEROP_TOKEN: httpToken },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const port = await new Promise((resolve, reject) => {
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const ready = /READY (\d+)\n/.exec(seen);
      if (ready) resolve(Number(ready[1]));
    });
    child.once("exit", (code) => reject(new Error(`the HTTP host exited with ${code} before it was ready`)));
  });
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  return { port, stop: async () => { child.stdin.end(); return exited; } };
}

function httpTransport(port, headers) {
  return new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`), { requestInit: { headers } });
}

test("a session over the loopback HTTP API", async (t) => {
  const hostProcess = await startHTTPHost(httpFolder);
  const { port } = hostProcess;
  const bearer = { Authorization: `Bearer ${httpToken}` };
  const client = new Client({ name: "morrowlake-interop-http", version: "1.0.0" });
  const errors = [];
  try {
    await client.connect(httpTransport(port, bearer));
    client.onerror = (error) => errors.push(error);

    await t.test("serverInfo and the catalogue", async () => {
      assert.equal(client.getServerVersion().name, "morrowlake");
      assert.equal(client.getInstructions(), expected.instructions);
      const { tools } = await client.listTools();
      assert.deepEqual(tools.map((tool) => tool.name), expected.tools);
    });

    await t.test("the initialized notification is 202 and the stream GET is 405", async () => {
      const url = `http://127.0.0.1:${port}/mcp`;
      const notified = await fetch(url, {
        method: "POST",
        headers: { ...bearer, "content-type": "application/json" },
        body: JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" }),
      });
      assert.equal(notified.status, 202);
      assert.equal(await notified.text(), "");
      const stream = await fetch(url, { headers: { ...bearer, accept: "text/event-stream" } });
      assert.equal(stream.status, 405);
      assert.equal(stream.headers.get("allow"), "POST");
    });

    await t.test("overview structuredContent equals its text",
      { skip: expected.dispatched.includes("morrowlake_overview") ? false : "the overview query is not built yet" },
      async () => {
        const result = await client.callTool({ name: "morrowlake_overview", arguments: {} });
        assert.equal(result.isError, false);
        assert.equal(result.structuredContent.schema_version, 2);
        assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
      });

    await t.test("the days list through POST /mcp", async () => {
      const result = await client.callTool({
        name: "morrowlake_list_days",
        arguments: { from: "2025-03-01", to: "2025-03-31" },
      });
      assert.equal(result.isError, false);
      assert.equal(result.structuredContent.days.length, 3);
      assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
    });

    await t.test("a REST route answers with the record", async () => {
      const route = expected.dispatchedRoutes.includes("overview") ? "overview" : "days?from=2025-03-01&to=2025-03-31";
      const response = await fetch(`http://127.0.0.1:${port}/v1/${route}`, { headers: bearer });
      assert.equal(response.status, 200);
      assert.equal((await response.json()).schema_version, 2);
    });

    await t.test("the stream GET's 405 raised no transport error", () => {
      assert.deepEqual(errors, []);
    });
  } finally {
    await client.close();
  }

  await t.test("without the token the connection is refused with 401", async () => {
    const refused = new Client({ name: "morrowlake-interop-http", version: "1.0.0" });
    await assert.rejects(refused.connect(httpTransport(port, {})), (error) => {
      assert.ok(error instanceof StreamableHTTPError);
      assert.equal(error.code, 401);
      return true;
    });
  });

  await t.test("closing standard input stops the host with status 0", async () => {
    assert.deepEqual(await hostProcess.stop(), { code: 0, signal: null });
  });

  await t.test("the reads left rows with client http", () => {
    const rows = logRows(httpFolder);
    assert.ok(rows.length > 0);
    assert.ok(rows.every((row) => row.client === "http"));
    const days = rows.filter((row) => row.action === "morrowlake_list_days");
    assert.equal(days.length, 1);
    assert.equal(days[0].detail, "from=2025-03-01 to=2025-03-31");
    assert.equal(days[0].rows, 3);
    // The bridge's own rows name the JSON-RPC method.
    assert.ok(rows.some((row) => row.action === "mcp" && row.detail === "tools/list"));
    assert.ok(rows.some((row) => row.action === "mcp" && row.detail === "initialize"));
  });
});
