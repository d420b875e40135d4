# The service's replies are read by the place of each member, whatever its element is named, as the service
# has always been read: the generated readers would take only the names of the vocabulary.
# usage: cmake -DFILE=QMWebLinksServicesC.cpp -P ReadRepliesInPlace.cmake
file(READ ${FILE} code)
set(text "soap_in_string\\(soap, \"(Logstring|AuthenticationUrl)\"")
set(xml "soap_inliteral\\(soap, \"(FullTextLinks|OpenURLLinks|FullTextSignature)\"")
string(REGEX MATCHALL "${text}|${xml}" found "${code}")
list(LENGTH found count)
# The log of three replies and the authentication address; the documents of three replies.
if(NOT count EQUAL 7)
    message(FATAL_ERROR "${FILE}: ${count} members of replies where the vocabulary has 7")
endif()
string(REGEX REPLACE "${text}" "soap_in_string(soap, NULL" code "${code}")
string(REGEX REPLACE "${xml}" "soap_inliteral(soap, NULL" code "${code}")
file(WRITE ${FILE} "${code}")
