/* Only the record: its bytes are the whole data section of the object. */
#include "hal_struct.h"
#include "appcfg.h"
