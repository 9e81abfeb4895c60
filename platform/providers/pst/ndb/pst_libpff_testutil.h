// libpff for the checking tests. Debian's header pulls in libbfio's header whenever libpff was
// built with it, though nothing here uses those entry points and the header is not installed.
#pragma once

#ifdef TESSALY_HAVE_LIBPFF
#include <libpff/features.h>
#undef LIBPFF_HAVE_BFIO
#include <libpff.h>
#endif
