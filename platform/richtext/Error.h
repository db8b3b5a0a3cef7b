#pragma once

#include "platform/vcl/Exception.h"

namespace richtext {

// The one exception of the rich-text layer: a stream or file that cannot be
// read (damaged, truncated, not of the expected format) or cannot be written.
class FormatError : public vcl::Exception
{
public:
    using vcl::Exception::Exception;
};

} // namespace richtext
