"use strict";
// Every post carries the session's own token: pages of other sites cannot read it, so they cannot post for us.
var TOKEN=(document.querySelector('meta[name="quillo-token"]')||{}).content||"";
function post(url,body,type){var h={"X-Quillo-Token":TOKEN};if(type)h["Content-Type"]=type;return fetch(url,{method:"POST",headers:h,body:body});}
function ico(d){return '<svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round">'+d+'</svg>';}
var I={
compress:ico('<path d="M4 14h6v6M20 10h-6V4M14 10l7-7M3 21l7-7"/>'),
split:ico('<path d="M6 3v6a6 6 0 0 0 6 6 6 6 0 0 1 6 6M18 3v6a6 6 0 0 1-3 5.2"/>'),
merge:ico('<path d="M6 3v4a5 5 0 0 0 5 5h2a5 5 0 0 1 5 5v4M18 3v4a5 5 0 0 1-3 4.6"/>'),
reorder:ico('<path d="M7 4v16M3 8l4-4 4 4M17 20V4M13 16l4 4 4-4"/>'),
rotate:ico('<path d="M20 11a8 8 0 1 0-2.3 5.7M20 4v7h-7"/>'),
pageNumbers:ico('<rect x="5" y="3" width="14" height="18" rx="2"/><path d="M10 17h4M12 13V8l-1.5 1"/>'),
password:ico('<rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V7a4 4 0 0 1 8 0v4"/>'),
watermark:ico('<path d="M12 3s6 6.5 6 11a6 6 0 0 1-12 0c0-4.5 6-11 6-11z"/>'),
toImages:ico('<rect x="3" y="5" width="18" height="14" rx="2"/><circle cx="9" cy="10" r="1.6"/><path d="M21 16l-5-5-9 8"/>'),
ocr:ico('<path d="M4 7V4h3M17 4h3v3M20 17v3h-3M7 20H4v-3M8 9h8M8 12h8M8 15h5"/>'),
signature:ico('<path d="M3 17c3-1 4-8 6-8s0 8 3 8 3-4 5-4 2 3 4 3M3 21h18"/>'),
addImage:ico('<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M12 8v8M8 12h8"/>')};
var GROUPS=[
{name:"Organise",ops:[["compress","Compress","Smaller file, same pages"],["split","Split","One file per range"],["merge","Merge","Several files into one"],["reorder","Reorder","Put pages in a new order"],["rotate","Rotate","Turn every page"],["pageNumbers","Page numbers","Number every page"]]},
{name:"Protect",ops:[["password","Password","Lock it, or unlock it"],["watermark","Watermark","Stamp text across pages"]]},
{name:"Export",ops:[["toImages","To images","A PNG for every page"],["ocr","Extract text","Read the words out"]]},
{name:"Needs your hands on the phone",hands:true,ops:[["signature","Signature","Ask the phone for a signature"],["addImage","Add image","Ask it to place a logo or stamp"]]}];
var TITLES={};GROUPS.forEach(function(g){g.ops.forEach(function(o){TITLES[o[0]]=o[1];});});
var HANDS={signature:true,addImage:true};
var picked=[],current=null,options={},files=[],failures=0,started=Date.now();
var drawnFiles=null,drawnJobs=null;
var RESTING="It goes straight to the phone — or pick a file it already has";
function el(tag,cls,text){var e=document.createElement(tag);if(cls)e.className=cls;if(text!==undefined&&text!==null)e.textContent=String(text);return e;}
function size(n){n=Number(n)||0;if(n<1024)return n+" B";if(n<1048576)return Math.round(n/1024)+" KB";return (n/1048576).toFixed(1)+" MB";}
function $(id){return document.getElementById(id);}
function enc(id){return String(id).split("/").map(encodeURIComponent).join("/");}
function poll(){
return fetch("/api/state",{cache:"no-store"}).then(function(r){
if(r.status===401||r.status===429){reloadPage();return;}
return r.json().then(function(s){failures=0;$("offline").classList.remove("on");files=s.files||[];
// A list is rebuilt only when the answer changes it: rebuilt under a press, it would drop the click.
var jobs=s.jobs||[],f=JSON.stringify(files),j=JSON.stringify(jobs);
if(f!==drawnFiles){drawnFiles=f;drawFiles();}
if(j!==drawnJobs){drawnJobs=j;drawJobs(jobs);}});
}).catch(function(){failures+=1;if(failures>2)$("offline").classList.add("on");});}
function drawFiles(){var list=$("files");list.textContent="";
if(!files.length){list.appendChild(el("div","empty","Nothing on offer yet."));return;}
files.forEach(function(f){var row=el("div","file"+(picked.indexOf(f.id)>=0?" on":""));
var img=el("img","thumb");img.loading="lazy";img.alt="";img.src="/api/thumb/"+enc(f.id)+"?w=120";row.appendChild(img);
var box=el("div");box.appendChild(el("div","name",f.name));box.appendChild(el("div","meta",(f.pages||0)+" pages · "+size(f.size)));row.appendChild(box);
row.addEventListener("click",function(){toggle(f.id);});list.appendChild(row);});}
function toggle(id){var i=picked.indexOf(id);if(i>=0)picked.splice(i,1);else picked.push(id);drawFiles();
if(!picked.length||(current&&why(current))){current=null;var c=$("composer");c.textContent="";c.className="";}
if(current)openComposer(current);else drawOps();}
function why(op){if(HANDS[op])return picked.length===1?null:"Pick exactly one file to ask about";
if(!picked.length)return "Pick a file first";if(op==="merge"&&picked.length<2)return "Pick two or more files to merge";return null;}
function drawOps(){var ops=$("ops");ops.textContent="";
GROUPS.forEach(function(g){var group=el("div","group");var label=el("div","label",g.name);if(g.hands)label.appendChild(el("span","soon","on the phone"));group.appendChild(label);
var grid=el("div","grid");g.ops.forEach(function(o){var b=el("button","tool"+(current===o[0]?" on":""));b.type="button";var reason=why(o[0]);if(reason){b.disabled=true;b.title=reason;}
if(I[o[0]]){var ic=el("span","ic");ic.innerHTML=I[o[0]];b.appendChild(ic);}
var t=el("span");t.appendChild(el("div","tt",o[1]));t.appendChild(el("div","td",o[2]));b.appendChild(t);
b.addEventListener("click",function(){if(!why(o[0]))openComposer(o[0]);});grid.appendChild(b);});group.appendChild(grid);ops.appendChild(group);});
ops.appendChild(el("div","hint",picked.length?picked.length+" file"+(picked.length===1?"":"s")+" selected — pick what to do":"Select a file first — then pick what to do with it."));}
function segment(parent,key,choices,labels,numeric){var f=el("div","field");var s=el("div","seg");
choices.forEach(function(v,i){var b=el("button",options[key]===(numeric?Number(v):v)?"on":"",labels[i]);b.type="button";
b.addEventListener("click",function(){Array.prototype.forEach.call(s.children,function(x){x.classList.remove("on");});b.classList.add("on");options[key]=numeric?Number(v):v;if(key==="mode"&&current==="split")renderSplitExtra();});s.appendChild(b);});
f.appendChild(s);parent.appendChild(f);return f;}
function textField(parent,caption,value,onInput,type){var f=el("label","field");f.appendChild(el("span",null,caption));var i=el("input");i.type=type||"text";i.value=value;i.addEventListener("input",function(){onInput(i.value);});f.appendChild(i);parent.appendChild(f);return f;}
function numberField(parent,caption,key){var f=el("label","field");f.appendChild(el("span",null,caption));var i=el("input");i.type="number";i.min="1";i.value=options[key];
i.addEventListener("input",function(){var n=parseInt(i.value,10);options[key]=isNaN(n)?1:n;});f.appendChild(i);parent.appendChild(f);return f;}
function rangeField(parent){var f=el("label","field");var cap=el("span",null,"Opacity · "+options.opacity+"%");f.appendChild(cap);var i=el("input");i.type="range";i.min="2";i.max="100";i.value=String(options.opacity);
i.addEventListener("input",function(){options.opacity=Number(i.value);cap.textContent="Opacity · "+i.value+"%";});f.appendChild(i);parent.appendChild(f);return f;}
function parseRanges(t){var out=[];String(t).split(",").forEach(function(p){var parts=p.trim().split("-");var a,b;
if(parts.length===2){a=parseInt(parts[0].trim(),10);b=parseInt(parts[1].trim(),10);}else if(parts.length===1){a=b=parseInt(parts[0].trim(),10);}
if(/^\d+$/.test(String(a))&&/^\d+$/.test(String(b))&&a>0&&b>=a)out.push([a,b]);});return out;}
function parseOrder(t){var out=[];String(t).split(",").forEach(function(p){var n=parseInt(p.trim(),10);if(!isNaN(n)&&n>0)out.push(n);});return out;}
var splitExtra=null;
function renderSplitExtra(){if(!splitExtra)return;splitExtra.textContent="";
if(options.mode==="chunks"){if(options.size===undefined)options.size=2;numberField(splitExtra,"Pages per file","size");}
else if(options.mode==="ranges"){if(options.ranges===undefined)options.ranges=[];textField(splitExtra,"Ranges, e.g. 1-3, 4-6","",function(v){options.ranges=parseRanges(v);});}}
function openComposer(op){current=op;drawOps();var c=$("composer");c.textContent="";c.className="";if(!picked.length)return;
options={};splitExtra=null;
var head=el("div","label",TITLES[op]+" · "+picked.length+(picked.length===1?" file":" files"));c.appendChild(head);
if(op==="signature")c.appendChild(el("p","sub","The phone will ask for a signature on this file. Pick it up, sign, and send it back — this page updates the moment it does."));
else if(op==="addImage")c.appendChild(el("p","sub","The phone will ask you to place an image on this file. Do it there, then send it back."));
else if(op==="compress"){options.level="balanced";segment(c,"level",["light","balanced","aggressive"],["Light","Balanced","Strongest"]);}
else if(op==="split"){options.mode="each";segment(c,"mode",["each","chunks","ranges"],["Every page","Fixed size","Ranges"]);splitExtra=el("div");c.appendChild(splitExtra);}
else if(op==="watermark"){options.text="CONFIDENTIAL";options.opacity=30;textField(c,"Text",options.text,function(v){options.text=v;});rangeField(c);}
else if(op==="password"){options.mode="set";options.password="";segment(c,"mode",["set","remove"],["Set password","Remove password"]);textField(c,"Password","",function(v){options.password=v;},"password");}
else if(op==="pageNumbers"){options.position="bottomCenter";options.start=1;options.format="{n}";segment(c,"position",["bottomLeft","bottomCenter","bottomRight"],["Left","Centre","Right"]);numberField(c,"Start at","start");}
else if(op==="rotate"){options.degrees=90;segment(c,"degrees",["90","180","270"],["90°","180°","270°"],true);}
else if(op==="toImages"){options.dpi=150;segment(c,"dpi",["72","150","300"],["72 dpi","150 dpi","300 dpi"],true);}
else if(op==="reorder"){options.order=[];textField(c,"Page order, e.g. 3,1,2","",function(v){options.order=parseOrder(v);});}
var send=el("button","primary",HANDS[op]?"Ask the phone":"Run on phone");send.type="button";send.id="send";send.addEventListener("click",function(){submit(send);});c.appendChild(send);
c.className="composer-live";
if(window.matchMedia("(max-width: 720px)").matches)setTimeout(function(){head.scrollIntoView({behavior:"smooth",block:"center"});},40);}
function submit(button){var label=button.textContent;button.disabled=true;button.textContent="Sending…";
post("/api/jobs",JSON.stringify({op:current,fileIds:picked.slice(),options:options}),"application/json")
.then(function(r){return r.json();}).then(function(a){if(!a||a.ok!==true){button.textContent=(a&&a.error)||"Could not start";button.disabled=false;return;}
var c=$("composer");c.textContent="";c.className="";current=null;drawOps();poll();})
.catch(function(){button.textContent="Could not reach the phone";button.disabled=false;});}
function drawJobs(jobs){var running=$("jobs"),results=$("results");running.textContent="";results.textContent="";
jobs.forEach(function(j){var card=el("div","job");var head=el("div","head");head.appendChild(el("span","dot "+j.status));head.appendChild(el("span","t",j.title));
head.appendChild(el("span","s",j.status==="running"?"running on phone":j.status==="waitingOnPhone"?"waiting on phone":j.status));card.appendChild(head);
card.appendChild(el("div","src",j.source));
if(j.status==="waitingOnPhone"){var w=el("div","waiting");w.appendChild(el("div","w1","Waiting for you on the phone"));
w.appendChild(el("div","w2",(j.instruction||"Do it on the phone, then send it back.")+" — open Quillo and look under \u201cAsked for from the other device\u201d."));card.appendChild(w);}
if(j.status==="queued"||j.status==="running"){var bar=el("div","bar");var fill=el("i");fill.style.width=Math.round((Number(j.progress)||0)*100)+"%";bar.appendChild(fill);card.appendChild(bar);}
if(j.status==="queued"||j.status==="running"||j.status==="waitingOnPhone"){var cancel=el("button","ghost",j.status==="waitingOnPhone"?"Cancel request":"Cancel");cancel.type="button";
cancel.addEventListener("click",function(){post("/api/jobs/"+enc(j.id)+"/cancel").then(poll,poll);});card.appendChild(cancel);}
if(j.status==="failed"&&j.error)card.appendChild(el("div","fail",j.error));
if(j.op==="compress"&&j.resultSize!==undefined&&j.resultSize!==null){
card.appendChild(el("div","src",j.keptOriginal?"Already as small as it gets — kept the original at "+size(j.sourceSize):size(j.sourceSize)+" → "+size(j.resultSize)+"  (\u2212"+Math.round(100-j.resultSize/j.sourceSize*100)+"%)"));}
if(j.text!==undefined&&j.text!==null)card.appendChild(el("div","text",String(j.text).slice(0,4000)));
var outs=j.outputs||[];if(outs.length){var row=el("div","out");outs.slice(0,12).forEach(function(o){var a=el("a","dl",o.name+" · "+size(o.size));a.href="/api/out/"+enc(o.id);row.appendChild(a);});
if(outs.length>1){var z=el("a","dl","Download all ("+outs.length+") .zip");z.href="/api/zip/"+enc(j.id);row.appendChild(z);}card.appendChild(row);}
(j.status==="done"||j.status==="failed"||j.status==="cancelled"?results:running).appendChild(card);});
if(!running.children.length)running.appendChild(el("div","empty","Nothing running."));
if(!results.children.length)results.appendChild(el("div","empty","Finished jobs land here."));}
var restTimer=null;
function dropLine(text,rest){var line=$("dropline");line.textContent=text;if(restTimer)clearTimeout(restTimer);restTimer=rest?setTimeout(function(){line.textContent=RESTING;},6000):null;}
function upload(list){if(!list||!list.length)return;var form=new FormData();for(var i=0;i<list.length;i++)form.append("file",list[i],list[i].name);
dropLine("Sending "+list.length+(list.length===1?" file":" files")+"…",false);var before=files.map(function(f){return f.id;});
post("/upload",form).then(function(r){return r.json();}).then(function(a){
if(!a||a.ok!==true){dropLine((a&&a.error)||"The phone would not take that.",true);return;}
var missed=(a.failed||[]).length?" "+a.failed.length+" could not be saved on the phone"+(a.error?": "+a.error:"."):"";
dropLine("Saved on the phone. Getting it ready…"+missed,false);var tries=0;
(function again(){setTimeout(function(){tries+=1;poll().then(function(){var fresh=files.filter(function(f){return before.indexOf(f.id)<0;}).map(function(f){return f.id;});
if(fresh.length){picked=fresh;drawFiles();drawOps();dropLine(fresh.length+" ready — pick what to do with it below."+missed,false);return;}
if(tries<12)again();else dropLine("Saved on the phone."+missed,true);});},400);})();
}).catch(function(){dropLine("Could not reach the phone.",true);});}
// The page is loaded afresh from "/", never reloaded as it came: the dashboard that answered the code's
// POST would be posted again (behind a "resend?" prompt) with a code and form token that are spent.
function reloadPage(){location.replace("/");}
function endSession(){post("/api/session/end").then(reloadPage,reloadPage);}
(function(){var drop=$("drop");["dragenter","dragover"].forEach(function(t){drop.addEventListener(t,function(e){e.preventDefault();drop.classList.add("hot");});});
drop.addEventListener("dragleave",function(e){e.preventDefault();drop.classList.remove("hot");});
drop.addEventListener("drop",function(e){e.preventDefault();drop.classList.remove("hot");upload(e.dataTransfer&&e.dataTransfer.files);});
$("picker").addEventListener("change",function(){upload(this.files);this.value="";});
drawOps();poll();setInterval(poll,1500);
setInterval(function(){$("tick").textContent="session "+Math.floor((Date.now()-started)/60000)+" min";},10000);})();
