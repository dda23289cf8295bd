// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_CLI_FORWARD_H
#define SAVERHOST_CLI_FORWARD_H

// CLI11's classes by name only: its headers cost every file that includes
// them some hundreds of milliseconds, so only the commands' sources do.
namespace CLI {
class App;
class Option;
}  // namespace CLI

#endif
