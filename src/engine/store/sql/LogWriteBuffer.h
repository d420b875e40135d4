#pragma once

namespace Engine {

// SQLite writes its log a frame at a time, the page's header and the page in two writes, so that a change of
// a million records makes some half a million calls into the kernel, each of which covers the kernel's pages
// in part. A connection opened through this file system, which is SQLite's own but for the log, has each
// log's writes that follow one another gathered in memory and handed to the kernel some fifteen frames at a
// time, by a thread of its own while the next frames gather, so that the connection doesn't wait for the
// kernel. Whatever asks for what was written, a commit's frame and a sync above all, and any other write, has
// what is gathered and handed over written first, so that what the file holds as each commit is written and
// synced is what it would hold without it.
class LogWriteBuffer {
public:
    // The name to open a connection through; the file system is registered the first time.
    static const char* Vfs();
};

} // namespace Engine
