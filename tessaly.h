// Tessaly: the public API of the library in one header.
#pragma once

#define TESSALY_VERSION_MAJOR 0
#define TESSALY_VERSION_MINOR 1
#define TESSALY_VERSION_PATCH 0

// The MAPI access layer.
#include "mapi/address_book.h"
#include "mapi/address_book_container.h"
#include "mapi/enums.h"
#include "mapi/file_utilities.h"
#include "mapi/mail_user.h"
#include "mapi/mapi_access_error.h"
#include "mapi/mapi_folder.h"
#include "mapi/mapi_init.h"
#include "mapi/message.h"
#include "mapi/message_store.h"
#include "mapi/profile.h"
#include "mapi/pst_session.h"
#include "mapi/session.h"
#include "mapi/utilities.h"

// The export interface.
#include "api/export_enums.h"
#include "api/export_interfaces.h"
#include "api/export_settings.h"
#include "api/mail_export_agent_factory.h"

// The writers.
#include "writers/ical/mime_calendar_writer.h"
#include "writers/mime/mail_writer.h"
#include "writers/mime/mime_mail_writer.h"
#include "writers/vcard/mime_contact_writer.h"
#include "writers/vcard/mime_contact_writer_be.h"

// Encoders, charset names, date formats and text helpers the writers share.
#include "encoding/base64.h"
#include "encoding/charset_names.h"
#include "encoding/content_lines.h"
#include "encoding/date_formats.h"
#include "encoding/email_address.h"
#include "encoding/header_word.h"
#include "encoding/line_folding.h"
#include "encoding/quoted_printable.h"
#include "encoding/stable_uid.h"
#include "encoding/string_be.h"
#include "encoding/text_escape.h"
