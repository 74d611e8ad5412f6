// Which entries of a page's history show the answer to a form (a POST), so that nothing shows
// one again (reload, crash recovery) without asking: the engine's own reload sends the form
// again unasked. Fed by the engine library with the page's main-frame requests, its navigations
// and the documents that come into its main frame; needs no engine, only Qt Core.
#pragma once

#include <vector>

#include <QUrl>

class EngineFormEntries {
 public:
  // A request of the main frame is going out (a redirect's request too).
  void MainFrameRequest(const QUrl& url, bool post);
  // A form was sent from a frame inside the page: the document on screen holds its answer.
  void SubFramePost();
  // The main frame starts to go somewhere; historyMove: to an entry that is already there (back,
  // forward, reload), which keeps what it held.
  void NavigationStarted(bool historyMove);
  // A document came into the main frame, at entry index of the count entries the history has
  // now; url is its address. Loads that bring no document (a download, an answer without a
  // body, a stopped load) are not reported.
  void Committed(int index, int count, const QUrl& url);
  // The history was replaced by an empty one (a new browsing session).
  void Clear();

  bool HasPostData(int index) const;

 private:
  std::vector<bool> FPost;
  int FCurrent = -1;
  QUrl FRequestUrl;
  bool FRequestPost = false;
  bool FHistoryMove = false;
};
