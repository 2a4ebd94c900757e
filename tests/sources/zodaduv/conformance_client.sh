#!/bin/sh
# The conformance runner starts its client as this command with the test
# server's address appended; the SEO Gets client takes its endpoint from
# ZELTO_ZODADUV_MCP, so the last argument goes there.
for last; do :; done
ZELTO_ZODADUV_MCP="$last" exec "$ZELTO_BRIDGE" -m zelto_zodaduv test
