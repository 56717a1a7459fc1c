#pragma once
// The descriptors in-use questions keep open while they run (each namespace's root and mount table).
// They are the question's, not the program's: the check never judges them when it reads its own process.
// A descriptor is listed from just after it is opened until just before it is closed, so a number the
// program opens again for a file of its own is never taken for one.
namespace sorvaline::inuse::QuestionHandles {

void add(int fd);
void remove(int fd);
bool holds(int fd);

} // namespace sorvaline::inuse::QuestionHandles
