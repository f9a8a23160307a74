#pragma once

#include <cstddef>

// Counts global operator new calls while an instance is alive (one at a time).
class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  std::size_t count() const;
};
