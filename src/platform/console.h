#pragma once

// The error stream of a Windows GUI program. Started from a console, such a
// program has no standard streams of its own: what it writes to stderr goes
// nowhere unless it joins the console it was started from.

namespace orvane::platform {

// Points stderr at the console of the process that started this one when
// stderr leads nowhere (a GUI program started from cmd or PowerShell). A
// redirected stderr, a program without such a parent and other systems are
// left as they are.
void attach_error_stream_to_parent_console();

} // namespace orvane::platform
