// A loopback MCP server on the official SDK (McpServer over
// StreamableHTTPServerTransport) for the SEO Gets client's tests.
//
//   node server.mjs --mode json|sse --key K [--tools N] [--page P]
//                   [--name NAME] [--describe TEXT] [--log FILE]
//
// Listens on 127.0.0.1 and on 127.0.0.2 (the second address stands for
// "another host"); POST /mcp is the endpoint, /moved answers 302 to the
// endpoint on 127.0.0.2. Requests without "Authorization: Bearer K" get 401.
// Each request is appended to FILE as one JSON line {host, path, method,
// authorization, headers}. Prints "READY <port on .1> <port on .2>".
import http from "node:http";
import fs from "node:fs";
import { randomUUID } from "node:crypto";
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";
import { ListToolsRequestSchema } from "@modelcontextprotocol/sdk/types.js";
import { z } from "zod";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []),
);
const mode = args.mode || "json";
const count = Number(args.tools ?? 3);
const page = Number(args.page ?? 2);
const log = args.log;

function makeServer() {
  const mcp = new McpServer({ name: args.name ?? "SEO Gets Stand-in", version: "1.0.0" }, { capabilities: { logging: {} } });
  const tools = [];
  for (let i = 0; i < count; i++) {
    const name = `tool_${i}`;
    const description = args.describe ?? `Tool number ${i} \u00e9`;
    mcp.registerTool(name, { description, inputSchema: { site: z.string().optional() } }, async (a, extra) => {
      await extra.sendNotification({
        method: "notifications/message",
        params: { level: "info", data: "working on " + name },
      });
      return {
        content: [{ type: "text", text: `${name} for ${a.site ?? "no site"}` }, { type: "image", data: "", mimeType: "image/png" }, { type: "text", text: "done" }],
        structuredContent: { tool: name, site: a.site ?? null },
      };
    });
    tools.push({ name, description, inputSchema: { type: "object", properties: { site: { type: "string" } } } });
  }
  mcp.registerTool("fails", { description: "always fails" }, async () => ({
    content: [{ type: "text", text: "quota used up" }],
    isError: true,
  }));
  // Tools over several pages: the SDK lists all at once, so list by cursor here.
  mcp.server.setRequestHandler(ListToolsRequestSchema, async (req) => {
    const start = Number(req.params?.cursor ?? 0);
    const next = start + page < tools.length ? String(start + page) : undefined;
    return { tools: tools.slice(start, start + page), ...(next ? { nextCursor: next } : {}) };
  });
  return mcp;
}

const transports = {};

async function handle(req, res, host) {
  let body = "";
  for await (const chunk of req) body += chunk;
  if (log)
    fs.appendFileSync(
      log,
      JSON.stringify({ host, path: req.url, method: req.method, authorization: req.headers.authorization ?? null, headers: req.headers, body }) + "\n",
    );
  if (req.url === "/moved") {
    res.writeHead(302, { Location: `http://127.0.0.2:${ports[1]}/mcp` });
    return res.end();
  }
  if (req.url !== "/mcp") {
    res.writeHead(404);
    return res.end();
  }
  if (req.method === "GET") {
    // A redirected request arrives as a GET: answer it as a page.
    res.writeHead(200, { "Content-Type": "text/html" });
    return res.end("<html>moved here</html>");
  }
  if (req.headers.authorization !== `Bearer ${args.key}`) {
    res.writeHead(401, { "Content-Type": "application/json" });
    return res.end(JSON.stringify({ error: "invalid_token" }));
  }
  const message = body ? JSON.parse(body) : undefined;
  const sid = req.headers["mcp-session-id"];
  let transport = sid ? transports[sid] : undefined;
  if (!transport) {
    transport = new StreamableHTTPServerTransport({
      sessionIdGenerator: () => randomUUID(),
      enableJsonResponse: mode === "json",
      onsessioninitialized: (id) => {
        transports[id] = transport;
      },
    });
    await makeServer().connect(transport);
  }
  await transport.handleRequest(req, res, message);
}

const ports = [];
const servers = ["127.0.0.1", "127.0.0.2"].map((host) =>
  http.createServer((req, res) =>
    handle(req, res, host).catch((e) => {
      res.writeHead(500);
      res.end(String(e));
    }),
  ),
);
let up = 0;
servers.forEach((s, i) =>
  s.listen(0, ["127.0.0.1", "127.0.0.2"][i], () => {
    ports[i] = s.address().port;
    if (++up === 2) console.log(`READY ${ports[0]} ${ports[1]}`);
  }),
);
process.on("SIGTERM", () => process.exit(0));
