[General]
Version=Boomforge v1.0
Comment=Agogo bell: FM bell on A4, modulator on E5 +30 cents
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=0
Level=128
Slope=0
Envelope=0,100 1000,10 3000,0 
[Overtones]
On=1
Level=130
F1=A4
Wave1=0
Track1=0
F2=E5+30
Wave2=0
Track2=0
Filter=0
Method=1
Param=55
Envelope1=0,100 1500,60 8000,25 20000,0 
Envelope2=0,100 1000,40 6000,0 
[NoiseBand]
On=0
Level=128
F=630
dF=50
Envelope=0,100 1500,20 3750,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
