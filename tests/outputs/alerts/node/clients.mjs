// The official clients the tests hold our message bodies against:
//   node clients.mjs card FILE      -> the Adaptive Card inside a Teams message file, parsed by
//                                      the adaptivecards library; prints {"errors": [...], "blocks": N}
//   node clients.mjs slack URL      -> one message posted with @slack/webhook; prints {"text": ...}
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
const AC = createRequire(import.meta.url)("adaptivecards/dist/adaptivecards.js");
import { IncomingWebhook } from "@slack/webhook";

const [what, arg] = process.argv.slice(2);
if (what === "card") {
  const message = JSON.parse(readFileSync(arg, "utf8"));
  const content = message.attachments[0].content;
  const context = new AC.SerializationContext();
  const card = new AC.AdaptiveCard();
  card.parse(content, context);
  const errors = [];
  for (let i = 0; i < context.eventCount; i++) {
    errors.push(context.getEventAt(i).message);
  }
  console.log(JSON.stringify({ errors, blocks: card.getItemCount() }));
} else if (what === "slack") {
  const hook = new IncomingWebhook(arg);
  const got = await hook.send({ text: "Zelto is connected: a line", blocks: [{ type: "section", text: { type: "mrkdwn", text: "*Zelto is connected*\na line" } }] });
  console.log(JSON.stringify(got));
} else {
  console.error("usage: node clients.mjs card FILE | slack URL");
  process.exit(2);
}
