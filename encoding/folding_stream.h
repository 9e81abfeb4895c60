// An output stream that folds the UTF-8 content lines written to it at 75 octets, for writers
// that put whole lines out piece by piece (a property name, then a value from an encoder):
// a fold goes in front of the character that would pass the limit, never inside one, and
// lines that are already short enough, folds included, pass unchanged.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>

namespace Morwick {

class FoldingStream : public std::ostream {
 public:
  explicit FoldingStream(std::ostream& target) : std::ostream(&_buffer), _buffer(target) {}

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::ostream& target) : _target(target) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

   private:
    bool Put(unsigned char byte);

    std::ostream& _target;
    std::size_t _column = 0;
    // The octets of the UTF-8 character being written that are still to come.
    std::size_t _inCharacter = 0;
  };
  Buffer _buffer;
};

}  // namespace Morwick
