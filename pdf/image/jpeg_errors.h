// libjpeg's errors as a jump back to the caller's setjmp, its messages
// dropped: a damaged file is a failed load, not a line on standard error.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>  // after the headers it needs and does not include

namespace qb::pdf {

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;

  void Attach(j_common_ptr info) {
    info->err = jpeg_std_error(&mgr);
    mgr.error_exit = [](j_common_ptr c) {
      std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1);
    };
    mgr.output_message = [](j_common_ptr) {};
  }
};

}  // namespace qb::pdf
