// Ends an accepted connection from inside a request handler, without an
// answer. The HTTP library does not hand its socket to handlers, so the
// socket is found among this process's descriptors by its two port numbers.
#pragma once

#include "answer.h"

namespace zelto::testkit {

// Closes (FIN) or resets (RST) the connection between the server's
// local_port and the client's peer_port. After a reset the descriptor
// number stays open on an unconnected socket, so the server's own later
// writes fail and its close is harmless.
void drop_connection(int local_port, int peer_port, Drop how);

}  // namespace zelto::testkit
