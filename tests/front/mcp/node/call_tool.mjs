// One tool call through the official MCP client, for tests written in
// other languages: node call_tool.mjs BRIDGE TOOL ARGUMENTS_JSON starts the
// engine's MCP server (BRIDGE -m zelto_mcp) with this process's
// environment, calls TOOL and prints its answer as one JSON text; a tool
// error ends with status 1 and its text on standard error.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [bridge, tool, args] = process.argv.slice(2);
const transport = new StdioClientTransport({
  command: bridge,
  args: ['-m', 'zelto_mcp'],
  env: { ...process.env },
  stderr: 'ignore',
});
const client = new Client({ name: 'zelto-test', version: '1.0.0' });
await client.connect(transport);
const r = await client.callTool({ name: tool, arguments: JSON.parse(args || '{}') }, undefined,
  { timeout: 100_000 });
await client.close();
const text = r.content && r.content[0] ? r.content[0].text : '';
if (r.isError) {
  process.stderr.write(text + '\n');
  process.exit(1);
}
process.stdout.write(JSON.stringify(r.structuredContent ?? JSON.parse(text)) + '\n');
