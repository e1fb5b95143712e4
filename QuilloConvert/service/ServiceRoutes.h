#pragma once

#include "QuilloConvert/service/JobStore.h"
#include "QuilloConvert/service/ServiceOptions.h"
#include "platform/net/HttpServer.h"

#include <string>

// The conversion protocol over HTTP: POST v1/convert (multipart "format"
// and "file") answers {"id"}; GET v1/convert/{id} the job's status;
// GET v1/convert/{id}/result the converted file; DELETE v1/convert/{id}
// cancels or removes the job. Every request carries the key in X-API-Key;
// failures answer {"detail"}.
namespace quillo::convert::service {

void installRoutes(net::HttpServer& server, JobStore& jobs, const Limits& limits, std::string key);

// True when the two keys are equal; takes the same time for any two keys
// of the same length, wherever they differ.
bool keysMatch(std::string_view given, std::string_view expected);

}  // namespace quillo::convert::service
