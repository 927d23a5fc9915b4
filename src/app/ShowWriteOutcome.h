#pragma once

class Prompt;
struct WriteOutcome;

// How the program tells what a write did, every export and save alike: its message when it has
// one, then each of its notes. True when the files were written.
bool showWriteOutcome(Prompt& prompt, const WriteOutcome& outcome);
