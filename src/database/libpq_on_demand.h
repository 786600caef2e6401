#pragma once
// libpq is loaded when a server is first named, not at every start: an office on its file never
// pays for the client library and the many it pulls in (TLS, Kerberos, LDAP).  Include this
// instead of <libpq-fe.h>; the calls read as libpq's own.
#include <libpq-fe.h>

namespace vlx::db::pq {

// libpq's function `name`.  Throws Failure (cannot open) when the library or the function is
// missing, naming which.
void* Symbol(const char* name);

}  // namespace vlx::db::pq

// Each call site looks its function up once.
#define VLX_PQ(fn)                                                                        \
  ([] {                                                                                   \
    static const auto p = reinterpret_cast<decltype(&::fn)>(::vlx::db::pq::Symbol(#fn)); \
    return p;                                                                             \
  }())

// The functions of libpq this program may call.
#define PQbinaryTuples VLX_PQ(PQbinaryTuples)
#define PQcancel VLX_PQ(PQcancel)
#define PQclear VLX_PQ(PQclear)
#define PQcmdTuples VLX_PQ(PQcmdTuples)
#define PQconnectdb VLX_PQ(PQconnectdb)
#define PQconnectdbParams VLX_PQ(PQconnectdbParams)
#define PQconsumeInput VLX_PQ(PQconsumeInput)
#define PQdb VLX_PQ(PQdb)
#define PQdescribePrepared VLX_PQ(PQdescribePrepared)
#define PQenterPipelineMode VLX_PQ(PQenterPipelineMode)
#define PQerrorMessage VLX_PQ(PQerrorMessage)
#define PQescapeIdentifier VLX_PQ(PQescapeIdentifier)
#define PQescapeLiteral VLX_PQ(PQescapeLiteral)
#define PQexec VLX_PQ(PQexec)
#define PQexecParams VLX_PQ(PQexecParams)
#define PQexecPrepared VLX_PQ(PQexecPrepared)
#define PQexitPipelineMode VLX_PQ(PQexitPipelineMode)
#define PQfformat VLX_PQ(PQfformat)
#define PQfinish VLX_PQ(PQfinish)
#define PQflush VLX_PQ(PQflush)
#define PQfmod VLX_PQ(PQfmod)
#define PQfname VLX_PQ(PQfname)
#define PQfnumber VLX_PQ(PQfnumber)
#define PQfreeCancel VLX_PQ(PQfreeCancel)
#define PQfreemem VLX_PQ(PQfreemem)
#define PQftable VLX_PQ(PQftable)
#define PQftablecol VLX_PQ(PQftablecol)
#define PQftype VLX_PQ(PQftype)
#define PQgetCancel VLX_PQ(PQgetCancel)
#define PQgetResult VLX_PQ(PQgetResult)
#define PQgetisnull VLX_PQ(PQgetisnull)
#define PQgetlength VLX_PQ(PQgetlength)
#define PQgetvalue VLX_PQ(PQgetvalue)
#define PQhost VLX_PQ(PQhost)
#define PQisBusy VLX_PQ(PQisBusy)
#define PQnfields VLX_PQ(PQnfields)
#define PQnparams VLX_PQ(PQnparams)
#define PQntuples VLX_PQ(PQntuples)
#define PQparameterStatus VLX_PQ(PQparameterStatus)
#define PQpipelineSync VLX_PQ(PQpipelineSync)
#define PQprepare VLX_PQ(PQprepare)
#define PQresultErrorField VLX_PQ(PQresultErrorField)
#define PQresultErrorMessage VLX_PQ(PQresultErrorMessage)
#define PQresultStatus VLX_PQ(PQresultStatus)
#define PQresultVerboseErrorMessage VLX_PQ(PQresultVerboseErrorMessage)
#define PQsendDescribePrepared VLX_PQ(PQsendDescribePrepared)
#define PQsendFlushRequest VLX_PQ(PQsendFlushRequest)
#define PQsendPrepare VLX_PQ(PQsendPrepare)
#define PQsendQuery VLX_PQ(PQsendQuery)
#define PQsendQueryParams VLX_PQ(PQsendQueryParams)
#define PQsendQueryPrepared VLX_PQ(PQsendQueryPrepared)
#define PQserverVersion VLX_PQ(PQserverVersion)
#define PQsetNoticeProcessor VLX_PQ(PQsetNoticeProcessor)
#define PQsetSingleRowMode VLX_PQ(PQsetSingleRowMode)
#define PQsetnonblocking VLX_PQ(PQsetnonblocking)
#define PQsocket VLX_PQ(PQsocket)
#define PQstatus VLX_PQ(PQstatus)
#define PQtransactionStatus VLX_PQ(PQtransactionStatus)
#define PQunescapeBytea VLX_PQ(PQunescapeBytea)
