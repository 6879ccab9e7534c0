#include "shell/run.hpp"

#include "shell/program.hpp"

namespace cw {

// Placeholder until start-up and the main loop land.
int runProgram(Machine& m, const std::function<void(const Program&)>& atEnd) {
  Program p(m);
  if (atEnd) atEnd(p);
  return 0;
}

}  // namespace cw
